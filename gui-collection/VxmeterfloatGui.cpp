// "VX-Meter-Float-SDK3": draws the last notified value of its float pin with
// a set number of decimals, with GDI+, in a font size, style, position,
// antialiasing and colours set by its other pins.
#include "mp_factory.h"
#include "mp_gui_gfx.h"
#include "vx_gdiplus.h"

#include <cstdio>

class VxmeterfloatGui : public SeGuiCompositedGfxBase {
public:
    VxmeterfloatGui()
    {
        registerPin(0, valuePin, &VxmeterfloatGui::onMeterValueChanged);
        registerPin(1, fontSizePin, &VxmeterfloatGui::onAppearanceChanged);
        registerPin(2, fontStylePin, &VxmeterfloatGui::onFontStyleChanged);
        registerPin(3, textXPin, &VxmeterfloatGui::onTextXChanged);
        registerPin(4, textYPin, &VxmeterfloatGui::onTextYChanged);
        registerPin(5, decimalsPin, &VxmeterfloatGui::onDecimalsChanged);
        registerPin(6, antialiasPin, &VxmeterfloatGui::onAntialiasChanged);
        for (int32_t channel = 0; channel < 8; ++channel)
            registerPin(7 + channel, colourPins[channel], &VxmeterfloatGui::onColourChanged, channel);
    }

    // Run by the SDK when the host drops its last reference; GDI+ goes first.
    ~VxmeterfloatGui() override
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
    // The font size is read when painting.
    void onAppearanceChanged() { requestRedraw(); }

    void onMeterValueChanged()
    {
        shownValue = valuePin.value();
        requestRedraw();
    }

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

    void onDecimalsChanged()
    {
        const int32_t places = decimalsPin.value();
        decimals = places < 1 ? 1 : (places > 15 ? 15 : places);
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

        // "%.Nf" with N = decimals, then that format on the value widened to
        // double. The text buffer holds the longest text, 56 characters (a
        // minus, 39 digits, the point, 15 decimals): no number is cut.
        char format[56];
        std::snprintf(format, sizeof format, "%%.%df", decimals);
        char digits[64];
        std::snprintf(digits, sizeof digits, format, static_cast<double>(shownValue));
        char16_t text[64];
        for (size_t i = 0; i < sizeof digits; ++i)
            if ((text[i] = static_cast<char16_t>(digits[i])) == 0)
                break;

        if (antialias != 0)
            GdipSetTextRenderingHint(graphics, Gdiplus::TextRenderingHintAntiAlias);
        const Gdiplus::RectF layout(textX, textY, 0.0f, 0.0f);
        GdipDrawString(graphics, gdipText(text), -1, font, &layout, nullptr, textBrush);

        GdipDeleteFont(font);
        GdipDeleteBrush(textBrush);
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
    MpGuiPin<float> valuePin;
    MpGuiPin<int32_t> fontSizePin;
    MpGuiPin<int32_t> fontStylePin;
    MpGuiPin<int32_t> decimalsPin;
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
    int32_t decimals = 2;
    float shownValue = 0.0f;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Meter-Float-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxmeterfloatGui()); });
}
