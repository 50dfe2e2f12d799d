// GUI base of subtype-2 modules. The host creates such a module through the
// factory without binding it, then binds it itself through the module's
// bindHost (gmpi::IMpUserInterface2), which asks for IGuiHost2. Pins,
// handlers and assign() are those of mp_gui.h.
#pragma once

#include "mp_gui.h"

// Serves the host through gmpi::IMpUserInterface2B (and its base
// gmpi::IMpUserInterface2), without the reference count.
class MpGuiBase2 : public gmpi::IMpUserInterface2B, public IMpPinIntrospection, public GuiPinRegistry {
public:
    MpGuiBase2() = default;
    virtual ~MpGuiBase2();

    // gmpi::IMpUnknown (the reference count comes with SeGuiInvisibleBase)
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override;
    int32_t holdReference() override = 0;
    int32_t dropReference() override = 0;

    // gmpi::IMpUserInterface2, called by the host.
    // Binds the module to its host once created; -2 when the host lacks
    // IGuiHost2.
    int32_t bindHost(gmpi::IMpUnknown* host) override;
    // Start hook; the default does nothing and answers 0.
    int32_t startUp() override { return gmpi::MP_OK; }

    // gmpi::IMpUserInterface2B, called by the host.
    // Stores a host value into a pin; 0, or -1 when no pin has the index.
    int32_t storePinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) override;
    // Runs the pin's handler; 0 (also for a pin without a binding), or -1
    // when no pin has the index.
    int32_t firePinHandler(int32_t pinIndex, int32_t subIndex) override;

    // IMpPinIntrospection
    int32_t pinCount() override { return registeredPinCount(); }
    int32_t describePin(int32_t n, int32_t* returnIndex, int32_t* returnDataType, int32_t* returnDirection) override
    {
        return describeRegisteredPin(n, returnIndex, returnDataType, returnDirection);
    }

    // GuiPinOwner: hands a pin's value to the host's acceptPinValue.
    int32_t forwardPinValue(int32_t pinIndex, int32_t byteCount, const void* data, int32_t subIndex) override;

protected:
    gmpi::IGuiHost2* guiHost() const { return host; }

private:
    gmpi::IGuiHost2* host = nullptr;
};

// The base of subtype-2 modules that draw nothing: MpGuiBase2 with the
// reference count.
class SeGuiInvisibleBase : public MpGuiBase2 {
public:
    int32_t holdReference() override { return ++refCount; }
    int32_t dropReference() override
    {
        const int32_t remaining = --refCount;
        if (remaining == 0)
            delete this;
        return remaining;
    }

private:
    int32_t refCount = 1;
};
