// Drawing base of GUI-side modules that paint: MpGuiBase with the face
// ISeGraphicsComposited. The host places the module (placeIn), asks its
// size (measureSize) and has it paint into a device context (paintInto);
// the module asks for a repaint of its whole area with requestRedraw.
#pragma once

#include "mp_gui.h"

class SeGuiCompositedGfxBase : public MpGuiBase, public ISeGraphicsComposited {
public:
    SeGuiCompositedGfxBase() = default;
    // Lets go of the composited host interface.
    ~SeGuiCompositedGfxBase() override = default;

    // gmpi::IMpUnknown, shared by both faces.
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override;
    int32_t holdReference() override { return MpGuiBase::holdReference(); }
    int32_t dropReference() override { return MpGuiBase::dropReference(); }

    // IoldSchoolInitialisation: called by the factory after creation; fails
    // (-1) when the host lacks IGuiHost or ICompositedHost.
    int32_t bindHost(gmpi::IMpUnknown* host) override;

    // ISeGraphicsComposited, called by the host.
    // Paints into the device context; the default draws nothing.
    int32_t paintInto(void* /*deviceContext*/) override { return gmpi::MP_OK; }
    // The size the module wants: by default each side of the offered size
    // clamped to 15..100.
    int32_t measureSize(gmpi::MpSize offered, gmpi::MpSize* returnDesired) override;
    // Keeps the rectangle's four ints as the drawing area.
    int32_t placeIn(gmpi::MpRect rect) override
    {
        area = rect;
        return gmpi::MP_OK;
    }
    int32_t reservedSlot0() override { return gmpi::MP_NOSUPPORT; }
    int32_t reservedSlot1() override { return gmpi::MP_NOSUPPORT; }
    int32_t reservedSlot2() override { return gmpi::MP_NOSUPPORT; }
    int32_t reservedSlot3() override { return gmpi::MP_NOSUPPORT; }
    int32_t reservedSlot4() override { return gmpi::MP_NOSUPPORT; }

protected:
    // Asks the host to repaint the whole area.
    void requestRedraw();

    // The rectangle of the latest placeIn (all 0 before).
    const gmpi::MpRect& drawingArea() const { return area; }
    // Width r3 - r2 and height r1 - r0, 32-bit signed differences that
    // wrap as the machine's arithmetic does.
    int32_t areaWidth() const { return difference(area.r3, area.r2); }
    int32_t areaHeight() const { return difference(area.r1, area.r0); }

private:
    static int32_t difference(int32_t a, int32_t b)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    }

    HostLink<gmpi::ICompositedHost> compositedHost;
    gmpi::MpRect area{0, 0, 0, 0};
};
