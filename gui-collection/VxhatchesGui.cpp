// "VX-Hatches-SDK3": fills its whole drawing area with a GDI+ cross hatch
// whose line (fore) and background (back) colours come from eight int pins,
// one per channel.
#include "mp_factory.h"
#include "mp_gui_gfx.h"
#include "vx_gdiplus.h"

class VxhatchesGui : public SeGuiCompositedGfxBase {
public:
    VxhatchesGui()
    {
        for (int32_t channel = 0; channel < 8; ++channel)
            registerPin(channel, colourPins[channel], &VxhatchesGui::onColourChanged, channel);
    }

    // Run by the SDK when the host drops its last reference; GDI+ goes first.
    ~VxhatchesGui() override
    {
        if (gdiplusStarted)
            Gdiplus::GdiplusShutdown(gdiplusToken);
    }

    // Called by the host once, before anything is drawn: starts GDI+.
    int32_t startUp() override
    {
        Gdiplus::GdiplusStartupInput input; // version 1, no callback, GDI+'s own thread
        gdiplusStarted = Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr) == Gdiplus::Ok;
        return gmpi::MP_OK;
    }

    // Handler of colour pin `channel` (0..7), run on every notification of it.
    void onColourChanged(int32_t channel)
    {
        colourChannels[channel] = colourPins[channel].value();
        requestRedraw();
    }

    // Called by the host when it wants the area painted. A GDI+ object that
    // cannot be made stays null and the calls that follow get the null.
    int32_t paintInto(void* deviceContext) override
    {
        using namespace Gdiplus::DllExports;
        Gdiplus::GpGraphics* graphics = nullptr;
        GdipCreateFromHDC(static_cast<HDC>(deviceContext), &graphics);
        Gdiplus::GpHatch* brush = nullptr;
        GdipCreateHatchBrush(Gdiplus::HatchStyleCross, colourFrom(0), colourFrom(4), &brush);
        GdipFillRectangleI(graphics, brush, 0, 0, areaWidth(), areaHeight());
        GdipDeleteBrush(brush);
        GdipFlush(graphics, Gdiplus::FlushIntentionFlush);
        GdipDeleteGraphics(graphics);
        return gmpi::MP_OK;
    }

private:
    // ARGB from the four channels starting at `first`, the lowest 8 bits of each.
    Gdiplus::ARGB colourFrom(int32_t first) const
    {
        Gdiplus::ARGB argb = 0;
        for (int32_t i = 0; i < 4; ++i)
            argb = (argb << 8) | (static_cast<uint32_t>(colourChannels[first + i]) & 0xFFu);
        return argb;
    }

    ULONG_PTR gdiplusToken = 0;
    bool gdiplusStarted = false; // start-up answered Ok: shut down at the end
    MpGuiPin<int32_t> colourPins[8];
    // Fore alpha, red, green, blue, then back alpha, red, green, blue:
    // opaque green on opaque black until the pins are notified.
    int32_t colourChannels[8] = {255, 0, 255, 0, 255, 0, 0, 0};
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Hatches-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxhatchesGui()); });
}
