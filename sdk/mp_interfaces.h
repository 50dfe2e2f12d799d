// Binary interfaces between a host and a module file: identifiers, result
// codes, the event record and the abstract faces both sides implement.
// Everything here crosses the shared-library boundary, so it uses only
// fixed-width types and pure virtual functions.
#pragma once

#include <cstdint>
#include <cstring>

namespace gmpi {

// Result codes of every interface operation.
enum : int32_t {
    MP_OK = 0,
    MP_FAIL = -1,
    MP_NOSUPPORT = -2,
};

struct MpGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

inline bool operator==(const MpGuid& a, const MpGuid& b)
{
    return std::memcmp(&a, &b, sizeof(MpGuid)) == 0;
}

// Subtypes under which modules are registered and created.
enum : int32_t {
    MP_SUB_TYPE_AUDIO = 0,
    MP_SUB_TYPE_GUI = 1,
    MP_SUB_TYPE_GUI2 = 2,
};

// Pin data type codes.
enum : int32_t {
    MP_TEXT = 1,
    MP_MIDI = 2,
    MP_BOOL = 4,
    MP_AUDIO = 5,
    MP_FLOAT = 6,
    MP_INT = 8,
    MP_BLOB = 10,
};

// Pin direction codes (audio side); GUI pins report MP_DIR_NONE.
enum : int32_t {
    MP_DIR_NONE = -1,
    MP_IN = 0,
    MP_OUT = 1,
};

// Block event types.
enum : int32_t {
    EVENT_PIN_SET = 100,
    EVENT_PIN_STREAMING_START = 101,
    EVENT_PIN_STREAMING_STOP = 102,
    EVENT_MIDI = 103,
    EVENT_ANNOUNCE_OUTPUTS = 104,
};

// One timed event of an audio block; the host chains them in time order.
struct MpEvent {
    int32_t timeDelta;       // frame offset within the block
    int32_t eventType;
    int32_t pinIndex;
    int32_t byteCount;
    uint8_t inlineData[8];   // value bytes when extraData is null
    const uint8_t* extraData; // out-of-line value bytes, or null
    const MpEvent* next;
};

// Sleep modes of an audio-side module.
enum : int32_t {
    SLEEP_AUTO = -1,
    SLEEP_DISABLE = 0,
    SLEEP_ENABLE = 1,
};

class IMpUnknown {
public:
    virtual int32_t findInterface(const MpGuid& iid, void** returnInterface) = 0;
    virtual int32_t holdReference() = 0;
    virtual int32_t dropReference() = 0;
};

inline constexpr MpGuid MP_IID_UNKNOWN = {0x00000000, 0x0000, 0xC000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// ---- Factory -------------------------------------------------------------

class IMpFactory : public IMpUnknown {
public:
    // Creates and binds a module; out receives its IMpUnknown.
    virtual int32_t makeInstance(const char16_t* moduleId, int32_t subtype, IMpUnknown* host, void** returnInterface) = 0;
    // Writes the SDK version the file was built with.
    virtual int32_t describeSdk(int32_t* returnVersion) = 0;
};

class IMpFactory2 : public IMpFactory {
public:
    // Creates a module without binding it to a host.
    virtual int32_t makeUnboundInstance(const char16_t* moduleId, int32_t subtype, void** returnInterface) = 0;
    // Registry enumeration in (subtype, ID) order: index 0 up to -2 past the end.
    // The ID stays valid while the file is loaded.
    virtual int32_t describeModule(int32_t index, int32_t* returnSubtype, const char16_t** returnId) = 0;
};

inline constexpr MpGuid MP_IID_FACTORY = {0x91C3D2EE, 0xC701, 0x4F35, {0x91, 0xA6, 0x09, 0x4D, 0xC7, 0xE0, 0x59, 0x76}};
inline constexpr MpGuid MP_IID_FACTORY2 = {0x9A7904B7, 0x7F7F, 0x4D61, {0xB5, 0x58, 0xC1, 0xA6, 0x69, 0x5B, 0xB6, 0x38}};

// ---- Audio side -----------------------------------------------------------

class IMpPlugin : public IMpUnknown {
public:
    virtual int32_t startUp() = 0;
    virtual int32_t attachBuffer(int32_t pinIndex, float* buffer) = 0;
    virtual void runBlock(int32_t sampleFrames, const MpEvent* events) = 0;
    virtual int32_t auxiliaryCall(int32_t id, int32_t size, const void* data) = 0;
};

class IMpPlugin2 : public IMpUnknown {
public:
    virtual int32_t startUp() = 0;
    virtual int32_t attachBuffer(int32_t pinIndex, float* buffer) = 0;
    virtual void runBlock(int32_t sampleFrames, const MpEvent* events) = 0;
    virtual int32_t auxiliaryCall(int32_t id, int32_t size, const void* data) = 0;
};

inline constexpr MpGuid MP_IID_PLUGIN = {0x2B0DFC7E, 0xA539, 0x49CD, {0xB7, 0x2D, 0x32, 0xFF, 0x9D, 0xF0, 0xD9, 0xE4}};
inline constexpr MpGuid MP_IID_PLUGIN2 = {0x1E07E3E8, 0x8118, 0x457F, {0xA6, 0x3C, 0xD4, 0xF2, 0x82, 0xA0, 0xF5, 0x19}};

// Host side of an audio module.
class IAudioHost : public IMpUnknown {
public:
    virtual int32_t acceptPinValue(int32_t pinIndex, int32_t frame, int32_t byteCount, const void* data) = 0;
    virtual int32_t acceptPinStreaming(int32_t pinIndex, int32_t frame, bool isStreaming) = 0;
    virtual int32_t putToSleep() = 0;
    virtual int32_t queryBlockLength(int32_t* returnLength) = 0;
    virtual int32_t querySampleRate(float* returnRate) = 0;
};

inline constexpr MpGuid MP_IID_AUDIO_HOST = {0x4F1B532F, 0x3C46, 0x4927, {0xA4, 0x98, 0x61, 0x48, 0x67, 0x42, 0x5B, 0xE7}};

// ---- GUI side -------------------------------------------------------------

class IMpUserInterface : public IMpUnknown {
public:
    virtual int32_t startUp() = 0;
    virtual int32_t storePinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) = 0;
    virtual int32_t firePinHandler(int32_t pinIndex, int32_t subIndex) = 0;
    virtual int32_t reservedSlot0() = 0;
    virtual int32_t reservedSlot1() = 0;
    virtual int32_t reservedSlot2() = 0;
};

inline constexpr MpGuid MP_IID_GUI_PLUGIN = {0xCACB3203, 0x4A57, 0x4209, {0x9E, 0x00, 0x0C, 0x4B, 0x95, 0x04, 0x57, 0xF6}};

// Faces of a subtype-2 module; the host binds it itself through bindHost.
class IMpUserInterface2 : public IMpUnknown {
public:
    virtual int32_t bindHost(IMpUnknown* host) = 0;
    virtual int32_t startUp() = 0;
};

class IMpUserInterface2B : public IMpUserInterface2 {
public:
    virtual int32_t storePinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) = 0;
    virtual int32_t firePinHandler(int32_t pinIndex, int32_t subIndex) = 0;
};

inline constexpr MpGuid MP_IID_GUI_PLUGIN2 = {0x21B0EC11, 0x6B66, 0x4B72, {0x92, 0x8E, 0x77, 0xE9, 0x3A, 0x31, 0xA6, 0x28}};
inline constexpr MpGuid MP_IID_GUI_PLUGIN2B = {0x9CD06775, 0xF5C2, 0x4321, {0x81, 0x2D, 0x09, 0x58, 0x15, 0x32, 0x94, 0xB8}};

class IGuiHost : public IMpUnknown {
public:
    virtual int32_t acceptPinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) = 0;
};

class IGuiHost2 : public IMpUnknown {
public:
    virtual int32_t acceptPinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) = 0;
};

inline constexpr MpGuid MP_IID_GUI_HOST = {0x174F9DDC, 0x1850, 0x40DB, {0xBA, 0xF0, 0xE0, 0xB4, 0x1D, 0x07, 0x96, 0x45}};
inline constexpr MpGuid MP_IID_GUI_HOST2 = {0xDE009D92, 0xE281, 0x4F92, {0x99, 0x96, 0x20, 0x0F, 0x49, 0x69, 0x00, 0x28}};

// ---- Drawing --------------------------------------------------------------

// Drawing area: the four ints in the order the host passes them
// (top, bottom, left, right).
struct MpRect {
    int32_t r0;
    int32_t r1;
    int32_t r2;
    int32_t r3;
};

struct MpSize {
    int32_t width;
    int32_t height;
};

class ICompositedHost : public IMpUnknown {
public:
    // Null rect: the whole area.
    virtual int32_t invalidateArea(const MpRect* rect) = 0;
};

inline constexpr MpGuid MP_IID_COMPOSITED_HOST = {0x2A3F4D28, 0x52C5, 0x4A31, {0xBF, 0x85, 0xB7, 0x98, 0x53, 0x26, 0x5F, 0x65}};

} // namespace gmpi

// Binding of a subtype 0 or 1 module to its host, called by the factory.
class IoldSchoolInitialisation : public gmpi::IMpUnknown {
public:
    virtual int32_t bindHost(gmpi::IMpUnknown* host) = 0;
};

inline constexpr gmpi::MpGuid MP_IID_OLD_SCHOOL_INIT = {0xA1B2C3D4, 0x0001, 0x4E00, {0x8A, 0x11, 0x56, 0x58, 0x44, 0x53, 0x50, 0x01}};

class ISeGraphicsComposited : public gmpi::IMpUnknown {
public:
    virtual int32_t paintInto(void* deviceContext) = 0;
    virtual int32_t measureSize(gmpi::MpSize offered, gmpi::MpSize* returnDesired) = 0;
    virtual int32_t placeIn(gmpi::MpRect rect) = 0;
    virtual int32_t reservedSlot0() = 0;
    virtual int32_t reservedSlot1() = 0;
    virtual int32_t reservedSlot2() = 0;
    virtual int32_t reservedSlot3() = 0;
    virtual int32_t reservedSlot4() = 0;
};

inline constexpr gmpi::MpGuid SE_IID_GRAPHICS_COMPOSITED = {0x0157347B, 0x3FD3, 0x4CEE, {0x94, 0x7E, 0x88, 0xF6, 0x94, 0x34, 0x92, 0x54}};

// Pin layout introspection (our own extension): lets a host learn a
// module's pins from the module itself.
class IMpPinIntrospection : public gmpi::IMpUnknown {
public:
    // Number of pins the module holds now.
    virtual int32_t pinCount() = 0;
    // The n-th pin in index order: its index, data type code and direction.
    virtual int32_t describePin(int32_t n, int32_t* returnIndex, int32_t* returnDataType, int32_t* returnDirection) = 0;
};

inline constexpr gmpi::MpGuid MP_IID_PIN_INTROSPECTION = {0xA1B2C3D4, 0x0002, 0x4E00, {0x8A, 0x11, 0x56, 0x58, 0x44, 0x53, 0x50, 0x02}};

// Registration order introspection (our own extension, served by the
// factory): lets a host see the order in which the file's static
// initialisers registered its modules (describeModule lists them by key).
class IMpRegistrationOrder : public gmpi::IMpUnknown {
public:
    // The n-th registration that took effect (0 = first): its subtype and
    // module ID; -2 past the last one.
    virtual int32_t describeRegistration(int32_t n, int32_t* returnSubtype, const char16_t** returnId) = 0;
};

inline constexpr gmpi::MpGuid MP_IID_REGISTRATION_ORDER = {0xA1B2C3D4, 0x0003, 0x4E00, {0x8A, 0x11, 0x56, 0x58, 0x44, 0x53, 0x50, 0x03}};
