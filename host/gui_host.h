// The host side of one GUI-side module: creates it through the factory under
// its registered subtype, stores and notifies its pins, and records every
// value and redraw request the module sends.
#pragma once

#include "module_file.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vxhost {

// What the module told the host, in order.
struct GuiRecord {
    enum Kind { Value, Redraw } kind;
    int32_t pin;      // Value only
    int32_t subIndex; // Value only
    std::vector<uint8_t> bytes;

    float asFloat() const;
    int32_t asInt() const;
    std::u16string asText() const;
};

// Which host interfaces the host answers (all by default).
struct GuiHostFaces {
    bool guiHost = true;        // IGuiHost (subtype 1)
    bool guiHost2 = true;       // IGuiHost2 (subtype 2)
    bool compositedHost = true; // ICompositedHost (drawing modules)
};

class GuiHost final : public gmpi::IGuiHost, public gmpi::IGuiHost2, public gmpi::ICompositedHost {
public:
    explicit GuiHost(GuiHostFaces offered = {}) : faces(offered) {}

    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override;
    int32_t holdReference() override { return ++refCount; }
    int32_t dropReference() override { return --refCount; } // owned by GuiModule

    // IGuiHost and IGuiHost2
    int32_t acceptPinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) override;
    // ICompositedHost
    int32_t invalidateArea(const gmpi::MpRect* rect) override;

    GuiHostFaces faces;
    std::vector<GuiRecord> records;
    int32_t refCount = 1;
    // Called for every record as it arrives (for printing).
    std::function<void(const GuiRecord&)> onRecord;

private:
    void add(GuiRecord record);
};

// Creation failed: the factory's (or subtype 2's bindHost's) result code.
struct GuiCreationError : std::runtime_error {
    GuiCreationError(const std::string& what, int32_t code) : std::runtime_error(what), result(code) {}
    int32_t result;
};

class GuiModule {
public:
    // Creates the module under the subtype it is registered with; throws
    // GuiCreationError.
    GuiModule(const ModuleFile& file, const std::u16string& id, GuiHostFaces faces = {});
    // Creates the module under a given subtype (1: bound by the factory,
    // 2: bound by the host's call of bindHost); throws GuiCreationError.
    GuiModule(const ModuleFile& file, const std::u16string& id, int32_t subtype, GuiHostFaces faces = {});
    ~GuiModule();
    GuiModule(const GuiModule&) = delete;
    GuiModule& operator=(const GuiModule&) = delete;

    // Result of creating (and for subtype 2 binding) a module, which is
    // destroyed again at once.
    static int32_t creationResult(const ModuleFile& file, const std::u16string& id, int32_t subtype, GuiHostFaces faces = {});

    int32_t subtype() const { return moduleSubtype; }
    GuiHost& host() { return guiHost; }
    gmpi::IMpUnknown* object() const { return unknown.get(); }

    // Pin layout as the module reports it; refreshPins() asks again (pins
    // made on demand).
    const std::vector<PinInfo>& pins() const { return layout; }
    const std::vector<PinInfo>& refreshPins();
    const PinInfo* pin(int32_t index) const;

    // Host calls, answering the module's result code.
    int32_t startUp();
    int32_t storePinValue(int32_t pin, const void* data, int32_t byteCount, int32_t subIndex = 0);
    int32_t firePinHandler(int32_t pin, int32_t subIndex = 0);

    int32_t storeFloat(int32_t pin, float value) { return storePinValue(pin, &value, 4); }
    int32_t storeInt(int32_t pin, int32_t value) { return storePinValue(pin, &value, 4); }
    int32_t storeByte(int32_t pin, uint8_t value) { return storePinValue(pin, &value, 1); }
    int32_t storeText(int32_t pin, const std::u16string& text);
    int32_t storeBytes(int32_t pin, const std::vector<uint8_t>& bytes);

    // Store, then notify (as a host does on a pin change); answers the
    // first result other than 0.
    int32_t setFloat(int32_t pin, float value) { return storeThenNotify(pin, storeFloat(pin, value)); }
    int32_t setInt(int32_t pin, int32_t value) { return storeThenNotify(pin, storeInt(pin, value)); }
    int32_t setByte(int32_t pin, uint8_t value) { return storeThenNotify(pin, storeByte(pin, value)); }
    int32_t setText(int32_t pin, const std::u16string& text) { return storeThenNotify(pin, storeText(pin, text)); }
    int32_t setBytes(int32_t pin, const std::vector<uint8_t>& bytes) { return storeThenNotify(pin, storeBytes(pin, bytes)); }

    // The records since the last call.
    std::vector<GuiRecord> takeRecords();

private:
    int32_t create(const ModuleFile& file, const std::u16string& id, int32_t subtype);
    int32_t storeThenNotify(int32_t pin, int32_t storeResult);

    GuiHost guiHost;
    int32_t moduleSubtype = gmpi::MP_SUB_TYPE_GUI;
    Ref<gmpi::IMpUnknown> unknown;
    Ref<gmpi::IMpUserInterface> face;    // subtype 1
    Ref<gmpi::IMpUserInterface2B> face2; // subtype 2
    std::vector<PinInfo> layout;
};

} // namespace vxhost
