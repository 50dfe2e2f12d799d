// GUI base of subtype-2 modules. The host creates such a module through the
// factory without binding it, then binds it itself through the module's
// bindHost (gmpi::IMpUserInterface2), which asks for IGuiHost2. Pins,
// handlers and assign() are those of mp_gui.h.
#pragma once

#include "mp_gui.h"

// Serves the host through gmpi::IMpUserInterface2B (and its base
// gmpi::IMpUserInterface2), without the reference count.
class MpGuiBase2 : public GuiBaseCommon<gmpi::IMpUserInterface2B, gmpi::IGuiHost2> {
public:
    MpGuiBase2() = default;
    ~MpGuiBase2() override = default;

    // gmpi::IMpUnknown (the reference count comes with SeGuiInvisibleBase)
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override;
    int32_t holdReference() override = 0;
    int32_t dropReference() override = 0;

    // gmpi::IMpUserInterface2, called by the host: binds the module to its
    // host once created; -2 when the host lacks IGuiHost2. startUp,
    // storePinValue and firePinHandler come with GuiBaseCommon.
    int32_t bindHost(gmpi::IMpUnknown* host) override;
};

// The base of subtype-2 modules that draw nothing: MpGuiBase2 with the
// reference count.
class SeGuiInvisibleBase : public MpGuiBase2 {
public:
    int32_t holdReference() override { return references.hold(); }
    int32_t dropReference() override { return references.drop(this); }

private:
    ReferenceCount references;
};
