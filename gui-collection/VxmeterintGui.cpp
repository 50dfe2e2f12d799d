// "VX-Meter-Int-SDK3": draws its int value pin in decimal with GDI+, in a
// font size, style, position, antialiasing and colours set by its other
// pins.
#include "mp_factory.h"
#include "mp_gui_gfx.h"
#include "vx_gdiplus.h"

#include <cstdio>

class VxmeterintGui : public SeGuiCompositedGfxBase {
public:
    VxmeterintGui()
    {
        registerPin(0, valuePin, &VxmeterintGui::onAppearanceChanged);
        registerPin(1, fontSizePin, &VxmeterintGui::onAppearanceChanged);
        registerPin(2, fontStylePin, &VxmeterintGui::onFontStyleChanged);
        registerPin(3, textXPin, &VxmeterintGui::onTextXChanged);
        registerPin(4, textYPin, &VxmeterintGui::onTextYChanged);
        registerPin(5, antialiasPin, &VxmeterintGui::onAntialiasChanged);
        for (int32_t channel = 0; channel < 8; ++channel)
            registerPin(6 + channel, colourPins[channel], &VxmeterintGui::onColourChanged, channel);
    }

    // Run by the SDK when the host drops its last reference; GDI+ goes first.
    ~VxmeterintGui() override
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

    // Handlers, run by the SDK on every notification of their pins.
    // Value and font size are read when painting.
    void onAppearanceChanged() { requestRedraw(); }

    void onFontStyleChanged()
    {
        const int32_t style = fontStylePin.value();
        fontStyle = (style >= 1 && style <= 4) ? style : 0;
        requestRedraw();
    }

    void onTextXChanged()
    {
        textX = textXPin.value();
        if (textX < 0.0f)
            textX = 0.0f;
        requestRedraw();
    }

    void onTextYChanged()
    {
        textY = textYPin.value();
        if (textY < 0.0f)
            textY = 0.0f;
        requestRedraw();
    }

    void onAntialiasChanged()
    {
        antialias = antialiasPin.value();
        requestRedraw();
    }

    void onColourChanged(int32_t channel)
    {
        colourChannels[channel] = colourPins[channel].value();
        requestRedraw();
    }

    // Called by the host to learn the size the meter wants.
    int32_t measureSize(gmpi::MpSize /*offered*/, gmpi::MpSize* returnDesired) override
    {
        if (returnDesired == nullptr)
            return gmpi::MP_FAIL;
        *returnDesired = {110, 20};
        return gmpi::MP_OK;
    }

    // Called by the host when it wants the area painted: background, then
    // the text. A GDI+ object that cannot be made stays null and the calls
    // that follow get the null.
    int32_t paintInto(void* deviceContext) override
    {
        using namespace Gdiplus::DllExports;
        Gdiplus::GpGraphics* graphics = nullptr;
        GdipCreateFromHDC(static_cast<HDC>(deviceContext), &graphics);
        Gdiplus::GpSolidFill* backgroundBrush = nullptr;
        GdipCreateSolidFill(colourFrom(4), &backgroundBrush);
        GdipFillRectangleI(graphics, backgroundBrush, 0, 0, areaWidth(), areaHeight());
        Gdiplus::GpSolidFill* textBrush = nullptr;
        GdipCreateSolidFill(colourFrom(0), &textBrush);
        Gdiplus::GpFontFamily* family = nullptr;
        GdipCreateFontFamilyFromName(gdipText(u"Arial"), nullptr, &family);
        Gdiplus::GpFont* font = nullptr;
        GdipCreateFont(family, static_cast<float>(fontSizePin.value()), fontStyle, Gdiplus::UnitPixel, &font);

        // "%d" into 20 units; the longest text, -2147483648, has 11.
        char digits[20];
        std::snprintf(digits, sizeof digits, "%d", valuePin.value());
        char16_t text[20];
        for (size_t i = 0; i < sizeof digits; ++i)
            if ((text[i] = static_cast<char16_t>(digits[i])) == 0)
                break;

        if (antialias != 0)
            GdipSetTextRenderingHint(graphics, Gdiplus::TextRenderingHintAntiAlias);
        const Gdiplus::RectF layout(textX, textY, 0.0f, 0.0f);
        GdipDrawString(graphics, gdipText(text), -1, font, &layout, nullptr, textBrush);

        GdipDeleteBrush(textBrush);
        GdipDeleteFont(font);
        GdipDeleteBrush(backgroundBrush);
        GdipFlush(graphics, Gdiplus::FlushIntentionFlush);
        GdipDeleteGraphics(graphics);
        GdipDeleteFontFamily(family);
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
    MpGuiPin<int32_t> valuePin;
    MpGuiPin<int32_t> fontSizePin;
    MpGuiPin<int32_t> fontStylePin;
    MpGuiPin<bool> antialiasPin;
    MpGuiPin<float> textXPin;
    MpGuiPin<float> textYPin;
    MpGuiPin<int32_t> colourPins[8];
    // Text alpha, red, green, blue, then background alpha, red, green, blue.
    int32_t colourChannels[8] = {255, 0, 250, 0, 255, 0, 0, 0};
    float textX = 2.0f;
    float textY = 2.0f;
    uint8_t antialias = 0; // the pin's byte as stored
    int32_t fontStyle = 0;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Meter-Int-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxmeterintGui()); });
}
