// GUI-side module bases and pins. A module derives from MpGuiBase, keeps its
// pins as members and registers them in its constructor, each bound to one
// of its handler member functions, to the empty handler, or to nothing.
// Handlers read pins with value() and write pins with assign(), which sends
// a value to the host only when it differs from the pin's current one and
// never runs a handler.
#pragma once

#include "mp_interfaces.h"
#include "mp_object.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Float comparison of assign(). By default an ordered comparison: a NaN on
// either side is never equal (so a NaN is sent on every assignment) and
// +0.0 equals -0.0. A module file built with VX_GUI_FLOAT_UNORDERED_EQUAL
// counts a NaN on either side as equal instead (a NaN is never sent and a
// stored NaN is never replaced).
namespace vxgui {

inline bool floatsEqualOrdered(float a, float b)
{
    return a == b;
}

inline bool floatsEqualUnordered(float a, float b)
{
    return a == b || a != a || b != b;
}

#if defined(VX_GUI_FLOAT_UNORDERED_EQUAL) && VX_GUI_FLOAT_UNORDERED_EQUAL
inline constexpr bool floatNanCountsAsEqual = true;
#else
inline constexpr bool floatNanCountsAsEqual = false;
#endif

inline bool floatsEqual(float a, float b)
{
    if constexpr (floatNanCountsAsEqual)
        return floatsEqualUnordered(a, b);
    else
        return floatsEqualOrdered(a, b);
}

} // namespace vxgui

// The face through which a pin sends its value to the host.
class GuiPinOwner {
public:
    virtual int32_t forwardPinValue(int32_t pinIndex, int32_t byteCount, const void* data, int32_t subIndex) = 0;

protected:
    ~GuiPinOwner() = default;
};

// A pin's handler binding: the module object and one of its handlers.
class IGuiPinCallback {
public:
    virtual ~IGuiPinCallback() = default;
    virtual void invoke(int32_t subIndex) = 0;
};

template <class Module>
class MemberPinCallback final : public IGuiPinCallback {
public:
    using Handler = void (Module::*)();
    MemberPinCallback(Module* m, Handler h) : module(m), handler(h) {}
    void invoke(int32_t /*subIndex*/) override { (module->*handler)(); }

private:
    Module* module;
    Handler handler;
};

// A handler that takes one argument fixed at registration (for example the
// channel a pin feeds).
template <class Module>
class MemberPinCallbackWithArgument final : public IGuiPinCallback {
public:
    using Handler = void (Module::*)(int32_t);
    MemberPinCallbackWithArgument(Module* m, Handler h, int32_t a) : module(m), handler(h), argument(a) {}
    void invoke(int32_t /*subIndex*/) override { (module->*handler)(argument); }

private:
    Module* module;
    Handler handler;
    int32_t argument;
};

// The empty handler: the pin owns a binding whose notifications do nothing.
class EmptyPinCallback final : public IGuiPinCallback {
public:
    void invoke(int32_t /*subIndex*/) override {}
};

// Tag for registerPin: bind the pin to the empty handler.
struct EmptyHandler {};
inline constexpr EmptyHandler emptyHandler{};

// Common part of every GUI pin: index, owner, handler binding.
class MpGuiPinBase {
public:
    MpGuiPinBase() = default;
    virtual ~MpGuiPinBase() = default; // frees the binding
    MpGuiPinBase(const MpGuiPinBase&) = delete;
    MpGuiPinBase& operator=(const MpGuiPinBase&) = delete;

    int32_t index() const { return pinIndex; }
    virtual int32_t dataType() const = 0;
    // GUI pins have no direction.
    int32_t direction() const { return gmpi::MP_DIR_NONE; }

    // Stores a value from the host by the pin type's storing rule; whether
    // it changed is not looked at. The new value is built before it replaces
    // the old one: when that throws, the pin keeps its value.
    virtual void storeRawValue(int32_t subIndex, int32_t byteCount, const void* data) = 0;

    // Called by the SDK at registration.
    void attach(int32_t index, GuiPinOwner* pinOwner, std::unique_ptr<IGuiPinCallback> handlerBinding)
    {
        binding = std::move(handlerBinding);
        pinIndex = index;
        owner = pinOwner;
    }
    // Called by the SDK when the pin leaves the pin map: no index, owner or
    // binding, as before registration. Frees only.
    void detach() noexcept
    {
        binding.reset();
        pinIndex = -1;
        owner = nullptr;
    }
    // Null for a pin registered without a handler.
    IGuiPinCallback* handlerBinding() const { return binding.get(); }

protected:
    // Hands a new value to the host (sub-index 0).
    void forwardValue(int32_t byteCount, const void* data)
    {
        if (owner != nullptr)
            owner->forwardPinValue(pinIndex, byteCount, data, 0);
    }

private:
    int32_t pinIndex = -1;
    GuiPinOwner* owner = nullptr;
    std::unique_ptr<IGuiPinCallback> binding;
};

// Binary value: a 64-bit byte count and an owned array of that many bytes.
class MpBlob {
public:
    MpBlob() = default;
    MpBlob(int64_t byteCount, const void* data) { setValueRaw(byteCount, data); }
    MpBlob(const MpBlob& other) { setValueRaw(other.count, other.bytes.get()); }
    MpBlob& operator=(const MpBlob& other)
    {
        if (this != &other)
            setValueRaw(other.count, other.bytes.get());
        return *this;
    }
    MpBlob(MpBlob&&) noexcept = default;
    MpBlob& operator=(MpBlob&&) noexcept = default;

    int64_t size() const { return count; }
    const uint8_t* data() const { return bytes.get(); }

    // Equal when the byte counts are equal and every byte is equal.
    bool operator==(const MpBlob& other) const;

    // Takes a copy of the bytes; the array is replaced only when the count
    // differs. A negative count stands for 0.
    void setValueRaw(int64_t byteCount, const void* data);

private:
    int64_t count = 0;
    std::unique_ptr<uint8_t[]> bytes;
};

// A GUI pin over float, int32_t, bool (one byte, any value kept) or MpBlob.
template <typename T>
class MpGuiPin : public MpGuiPinBase {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int32_t> || std::is_same_v<T, bool> ||
                      std::is_same_v<T, MpBlob>,
        "GUI pins hold float, int32_t, bool or MpBlob");

public:
    // A bool pin holds the byte as stored: 2 stays 2.
    using ValueType = std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>;
    using ValueRef = std::conditional_t<std::is_same_v<T, MpBlob>, const MpBlob&, ValueType>;

    int32_t dataType() const override
    {
        if constexpr (std::is_same_v<T, float>)
            return gmpi::MP_FLOAT;
        else if constexpr (std::is_same_v<T, int32_t>)
            return gmpi::MP_INT;
        else if constexpr (std::is_same_v<T, bool>)
            return gmpi::MP_BOOL;
        else
            return gmpi::MP_BLOB;
    }

    ValueRef value() const { return current; }

    // Stores and sends the new value only when it differs from the current one.
    void assign(ValueRef newValue)
    {
        if (equalToCurrent(newValue))
            return;
        if constexpr (std::is_same_v<T, MpBlob>) {
            current.setValueRaw(newValue.size(), newValue.data());
            forwardValue(static_cast<int32_t>(current.size()), current.data());
        } else {
            current = newValue;
            forwardValue(static_cast<int32_t>(sizeof(ValueType)), &current);
        }
    }

    void storeRawValue(int32_t /*subIndex*/, int32_t byteCount, const void* data) override
    {
        if constexpr (std::is_same_v<T, MpBlob>) {
            current.setValueRaw(data != nullptr ? byteCount : 0, data);
        } else if constexpr (std::is_same_v<T, bool>) {
            // A 4-byte value counts as true when non-zero; any other size
            // keeps its first byte unchanged.
            if (data == nullptr || byteCount <= 0)
                return;
            if (byteCount == 4) {
                int32_t word;
                std::memcpy(&word, data, 4);
                current = word != 0 ? 1 : 0;
            } else {
                current = *static_cast<const uint8_t*>(data);
            }
        } else {
            // Four bytes, copied; a shorter value is not taken.
            if (data == nullptr || byteCount < 4)
                return;
            std::memcpy(&current, data, 4);
        }
    }

private:
    bool equalToCurrent(ValueRef newValue) const
    {
        if constexpr (std::is_same_v<T, float>)
            return vxgui::floatsEqual(current, newValue);
        else
            return current == newValue;
    }

    ValueType current{};
};

// A text pin: UTF-16 units without terminator.
class StringGuiPin : public MpGuiPinBase {
public:
    // The longest text a pin can send: the host takes its byte count, twice
    // its length, as a 32-bit int.
    static constexpr size_t maxSendableUnits = INT32_MAX / 2;
    // Byte count with which a text of this length is sent; throws
    // std::length_error beyond maxSendableUnits.
    static int32_t sendByteCount(size_t units);

    int32_t dataType() const override { return gmpi::MP_TEXT; }

    const std::u16string& value() const { return current; }

    // Stores and sends the text only when its length or one of its units
    // differs. A text too long to send is neither stored nor sent:
    // std::length_error goes to the caller (a notification answers -1).
    void assign(const std::u16string& newValue);

    // Keeps the text that the value stands for (decodeValue).
    void storeRawValue(int32_t subIndex, int32_t byteCount, const void* data) override;
    // The text a value from the host stands for: byte count / 2 units; an
    // odd last byte is dropped.
    static std::u16string decodeValue(int32_t byteCount, const void* data);

    // Keeps the text without sending it and answers the text held before.
    // Takes the text's storage, so nothing is allocated and nothing thrown:
    // a value taken out this way can always be put back.
    std::u16string exchangeValue(std::u16string&& text) noexcept
    {
        current.swap(text);
        return std::move(text);
    }

private:
    std::u16string current;
};

// Pins by index, shared by the GUI bases: registration with handler
// bindings, and the SDK's storing and notifying of a pin.
class GuiPinRegistry : public GuiPinOwner {
public:
    GuiPinRegistry() = default;
    GuiPinRegistry(const GuiPinRegistry&) = delete;
    GuiPinRegistry& operator=(const GuiPinRegistry&) = delete;

    // Registers a pin bound to one of the module's handlers.
    template <class Module>
    void registerPin(int32_t index, MpGuiPinBase& pin, void (Module::*handler)())
    {
        enterPin(index, pin, std::make_unique<MemberPinCallback<Module>>(static_cast<Module*>(this), handler));
    }
    // Registers a pin bound to a handler that receives a fixed argument.
    template <class Module>
    void registerPin(int32_t index, MpGuiPinBase& pin, void (Module::*handler)(int32_t), int32_t argument)
    {
        enterPin(index, pin,
            std::make_unique<MemberPinCallbackWithArgument<Module>>(static_cast<Module*>(this), handler, argument));
    }
    // Registers a pin bound to the empty handler.
    void registerPin(int32_t index, MpGuiPinBase& pin, EmptyHandler)
    {
        enterPin(index, pin, std::make_unique<EmptyPinCallback>());
    }
    // Registers a pin without a binding object (also for pins made on demand).
    void registerPin(int32_t index, MpGuiPinBase& pin) { enterPin(index, pin, nullptr); }

    // The same with the next index: one more than the highest registered
    // so far, 0 for the first.
    template <class Module>
    void registerPin(MpGuiPinBase& pin, void (Module::*handler)())
    {
        registerPin(nextPinIndex(), pin, handler);
    }
    template <class Module>
    void registerPin(MpGuiPinBase& pin, void (Module::*handler)(int32_t), int32_t argument)
    {
        registerPin(nextPinIndex(), pin, handler, argument);
    }
    void registerPin(MpGuiPinBase& pin, EmptyHandler) { registerPin(nextPinIndex(), pin, emptyHandler); }
    void registerPin(MpGuiPinBase& pin) { registerPin(nextPinIndex(), pin); }

    // Undoes a registration: the pin under the index leaves the pin map and
    // is detached, so that the module owning it may destroy it. Frees only,
    // so it holds even while memory stays exhausted; an index without a pin
    // is left alone.
    void unregisterPin(int32_t index) noexcept;

    // Highest index at which a module creates a pin on demand when the host
    // stores into an index it lacks; a store beyond it answers -1, so one
    // store cannot make a module allocate pins without limit.
    static constexpr int32_t highestPinIndexOnDemand = 1024;

    // The pin registered under an index, or null.
    MpGuiPinBase* pinAt(int32_t index) const;
    int32_t nextPinIndex() const { return pins.empty() ? 0 : pins.rbegin()->first + 1; }

protected:
    ~GuiPinRegistry() = default;

    // The SDK's storing: the pin's storing rule; 0, or -1 for no such pin
    // or when the new value cannot be allocated (the pin keeps its value).
    int32_t storeIntoPin(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data);
    // The SDK's notification: runs the pin's handler when it has a binding;
    // 0, or -1 for no such pin.
    int32_t runPinHandler(int32_t pinIndex, int32_t subIndex);
    int32_t registeredPinCount() const { return static_cast<int32_t>(pins.size()); }
    int32_t describeRegisteredPin(int32_t n, int32_t* returnIndex, int32_t* returnDataType, int32_t* returnDirection) const;

private:
    // Binds the pin (binding made first), then enters it in the map.
    void enterPin(int32_t index, MpGuiPinBase& pin, std::unique_ptr<IGuiPinCallback> binding);

    std::map<int32_t, MpGuiPinBase*> pins; // refers to pins; modules own them
};

// Pins a module creates on demand: owned, one per index from a first index
// on, in creation order, registered without handler bindings. The module
// checks an index against highestPinIndexOnDemand before creating up to it.
template <class Pin>
class OnDemandPins {
public:
    OnDemandPins(GuiPinRegistry& pinRegistry, int32_t firstPinIndex) : registry(pinRegistry), first(firstPinIndex) {}
    // Destroys the pins in creation order.
    ~OnDemandPins()
    {
        for (std::unique_ptr<Pin>& pin : pins)
            pin.reset();
    }
    OnDemandPins(const OnDemandPins&) = delete;
    OnDemandPins& operator=(const OnDemandPins&) = delete;

    // Creates the missing pins up to index (first index or above), in
    // ascending index order, and answers the pin under it. All or nothing:
    // when one cannot be made, the ones made here are removed again and the
    // exception goes to the caller.
    Pin& createUpTo(int32_t index)
    {
        const size_t wanted = static_cast<size_t>(index - first) + 1;
        const size_t before = pins.size();
        try {
            pins.reserve(wanted); // the appends below cannot fail
            while (pins.size() < wanted) {
                auto pin = std::make_unique<Pin>();
                registry.registerPin(first + static_cast<int32_t>(pins.size()), *pin);
                pins.push_back(std::move(pin)); // kept only once it is in the pin map
            }
        } catch (...) {
            removeFrom(before);
            throw;
        }
        return *pins[wanted - 1];
    }

    // The pins from position count on leave the pin map and are destroyed,
    // the last made first. Frees only, so it holds even while memory stays
    // exhausted.
    void removeFrom(size_t count) noexcept
    {
        while (pins.size() > count) {
            registry.unregisterPin(first + static_cast<int32_t>(pins.size()) - 1);
            pins.pop_back();
        }
    }

    // The pin at a position: position 0 is the pin under the first index.
    Pin& operator[](size_t position) { return *pins[position]; }
    const Pin& operator[](size_t position) const { return *pins[position]; }
    size_t size() const { return pins.size(); }

private:
    GuiPinRegistry& registry;
    int32_t first;
    std::vector<std::unique_ptr<Pin>> pins;
};

// What the two GUI bases share, over the module's main face: the pins with
// the SDK's storing and notifying, the pin introspection, the default start
// hook and the host interface that takes pin values. MainFace is
// gmpi::IMpUserInterface (MpGuiBase_base) or gmpi::IMpUserInterface2B
// (MpGuiBase2), HostFace the matching gmpi::IGuiHost or gmpi::IGuiHost2.
template <class MainFace, class HostFace>
class GuiBaseCommon : public MainFace, public IMpPinIntrospection, public GuiPinRegistry {
public:
    // Lets go of the host interface.
    virtual ~GuiBaseCommon() = default;

    // Start hook; the default does nothing and answers 0.
    int32_t startUp() override { return gmpi::MP_OK; }
    // Stores a host value into a pin; 0, or -1 when no pin has the index or
    // memory runs out. Nothing is thrown: a store that answers -1 leaves the
    // pin holding its earlier value. An override that creates pins on demand
    // keeps that rule, and leaves no half-made pin in the pin map.
    int32_t storePinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) override
    {
        return storeIntoPin(pinIndex, subIndex, byteCount, data);
    }
    // Runs the pin's handler; 0 (also for a pin without a binding), or -1
    // when no pin has the index.
    int32_t firePinHandler(int32_t pinIndex, int32_t subIndex) override { return runPinHandler(pinIndex, subIndex); }

    // IMpPinIntrospection
    int32_t pinCount() override { return registeredPinCount(); }
    int32_t describePin(int32_t n, int32_t* returnIndex, int32_t* returnDataType, int32_t* returnDirection) override
    {
        return describeRegisteredPin(n, returnIndex, returnDataType, returnDirection);
    }

    // GuiPinOwner: hands a pin's value to the host's acceptPinValue.
    int32_t forwardPinValue(int32_t pinIndex, int32_t byteCount, const void* data, int32_t subIndex) override
    {
        if (host.get() == nullptr)
            return gmpi::MP_FAIL;
        return host->acceptPinValue(pinIndex, subIndex, byteCount, data);
    }

protected:
    // Asks the host for the interface that takes pin values: 0, or -2 when
    // the host lacks it.
    int32_t bindGuiHost(gmpi::IMpUnknown* hostUnknown, const gmpi::MpGuid& iid) { return host.query(hostUnknown, iid); }
    HostFace* guiHost() const { return host.get(); }

private:
    HostLink<HostFace> host;
};

// GUI base of a subtype-1 module, without the reference count.
class MpGuiBase_base : public GuiBaseCommon<gmpi::IMpUserInterface, gmpi::IGuiHost>, public IoldSchoolInitialisation {
public:
    MpGuiBase_base() = default;

    // gmpi::IMpUnknown (the reference count comes with MpGuiBase)
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override;
    int32_t holdReference() override = 0;
    int32_t dropReference() override = 0;

    // gmpi::IMpUserInterface, called by the host: startUp, storePinValue
    // and firePinHandler come with GuiBaseCommon.
    int32_t reservedSlot0() override { return gmpi::MP_NOSUPPORT; }
    int32_t reservedSlot1() override { return gmpi::MP_NOSUPPORT; }
    int32_t reservedSlot2() override { return gmpi::MP_NOSUPPORT; }
    ~MpGuiBase_base() override = default;

    // IoldSchoolInitialisation: called by the factory after creation; fails
    // (-2) when the host lacks IGuiHost.
    int32_t bindHost(gmpi::IMpUnknown* host) override;
};

// The GUI base modules derive from: MpGuiBase_base with the reference count.
class MpGuiBase : public MpGuiBase_base {
public:
    int32_t holdReference() override { return references.hold(); }
    int32_t dropReference() override { return references.drop(this); }

private:
    ReferenceCount references;
};
