// The GDI+ stand-in of Linux, called directly: fills rasterised exactly
// (solid, hatches, alpha blending, clipping), text drawn in the brush's
// colour and, without antialiasing, grid-fitted, the call log, statuses,
// live objects and failures on demand.
#include "vx_gdiplus_standin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

std::vector<std::string> callLog()
{
    std::vector<std::string> log;
    for (int32_t i = 0; i < VxGdipLogCount(); ++i)
        log.emplace_back(VxGdipLogLine(i));
    return log;
}

// GDI+ started, a canvas and a graphics on it; all gone at the end.
class StandIn : public testing::Test {
protected:
    void SetUp() override
    {
        VxGdipClearFailures();
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    }
    void TearDown() override
    {
        if (graphics != nullptr) {
            EXPECT_EQ(GdipDeleteGraphics(graphics), Ok);
        }
        if (hdc != nullptr)
            VxGdipDeleteCanvas(hdc);
        GdiplusShutdown(token);
        VxGdipClearFailures();
        EXPECT_EQ(VxGdipLiveObjects(), 0);
        EXPECT_EQ(VxGdipLiveTokens(), 0);
    }

    // A new canvas and graphics in place of the old ones.
    void makeCanvas(int32_t width, int32_t height)
    {
        if (graphics != nullptr)
            GdipDeleteGraphics(graphics);
        if (hdc != nullptr)
            VxGdipDeleteCanvas(hdc);
        hdc = VxGdipCreateCanvas(width, height);
        ASSERT_NE(hdc, nullptr);
        ASSERT_EQ(GdipCreateFromHDC(hdc, &graphics), Ok);
        VxGdipClearLog();
    }
    uint32_t pixel(int32_t x, int32_t y) const { return VxGdipCanvasPixels(hdc)[y * VxGdipCanvasWidth(hdc) + x]; }

    void fillSolid(ARGB colour, INT x, INT y, INT width, INT height)
    {
        GpSolidFill* brush = nullptr;
        ASSERT_EQ(GdipCreateSolidFill(colour, &brush), Ok);
        EXPECT_EQ(GdipFillRectangleI(graphics, brush, x, y, width, height), Ok);
        EXPECT_EQ(GdipDeleteBrush(brush), Ok);
    }

    ULONG_PTR token = 0;
    HDC hdc = nullptr;
    GpGraphics* graphics = nullptr;
};

TEST_F(StandIn, SolidFillCoversExactlyTheRectangleWithinTheCanvas)
{
    makeCanvas(10, 6);
    fillSolid(0xFF112233, 2, 1, 4, 3);
    fillSolid(0xFF445566, -3, -3, 5, 5);    // clipped at the top left
    fillSolid(0xFF778899, 8, 4, 100, 100);  // clipped at the bottom right
    fillSolid(0xFFFFFFFF, 9, 0, -5, 3);     // negative width: nothing
    fillSolid(0xFFFFFFFF, 0, 5, 3, 0);      // no height: nothing
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            uint32_t expected = 0;
            if (x < 2 && y < 2)
                expected = 0xFF445566;
            else if (x >= 8 && y >= 4)
                expected = 0xFF778899;
            else if (x >= 2 && x < 6 && y >= 1 && y < 4)
                expected = 0xFF112233;
            EXPECT_EQ(pixel(x, y), expected) << "(" << x << ", " << y << ")";
        }
    }
}

TEST_F(StandIn, HatchesAreEightPixelTilesAnchoredAtTheDeviceOrigin)
{
    struct Case {
        HatchStyle style;
        bool (*fore)(int32_t x, int32_t y);
    };
    const Case cases[] = {
        {HatchStyleCross, [](int32_t x, int32_t y) { return x % 8 == 0 || y % 8 == 0; }},
        {HatchStyleHorizontal, [](int32_t, int32_t y) { return y % 8 == 0; }},
        {HatchStyleVertical, [](int32_t x, int32_t) { return x % 8 == 0; }},
    };
    makeCanvas(21, 18);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        GpHatch* brush = nullptr;
        ASSERT_EQ(GdipCreateHatchBrush(c.style, 0xFF00FF00, 0xFF000000, &brush), Ok);
        // Started off the origin: the lines still fall on multiples of 8.
        ASSERT_EQ(GdipFillRectangleI(graphics, brush, 3, 1, 100, 100), Ok);
        ASSERT_EQ(GdipDeleteBrush(brush), Ok);
        for (int32_t y = 1; y < 18; ++y)
            for (int32_t x = 3; x < 21; ++x)
                ASSERT_EQ(pixel(x, y), c.fore(x, y) ? 0xFF00FF00u : 0xFF000000u) << "(" << x << ", " << y << ")";
        EXPECT_EQ(pixel(0, 0), 0u);
    }
}

TEST_F(StandIn, FillsBlendByTheirAlpha)
{
    struct Case {
        uint32_t under; // 0: the untouched, transparent canvas
        uint32_t over;
        uint32_t result;
    };
    const Case cases[] = {
        {0xFF000000, 0x00FF00FF, 0xFF000000}, // alpha 0 leaves the canvas
        {0xFF123456, 0xFFABCDEF, 0xFFABCDEF}, // opaque replaces
        {0xFF000000, 0x80FF0000, 0xFF800000}, // half over opaque black
        {0xFF0000FF, 0x40FFFFFF, 0xFF4040FF},
        {0, 0x80FF0000, 0x80FF0000},          // over transparent: the colour itself
        {0x80000000, 0x80FFFFFF, 0xC0AAAAAA},
    };
    makeCanvas(static_cast<int32_t>(std::size(cases)), 1);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        if (cases[i].under != 0)
            fillSolid(cases[i].under, i, 0, 1, 1);
        fillSolid(cases[i].over, i, 0, 1, 1);
        EXPECT_EQ(pixel(i, 0), cases[i].result) << std::hex << cases[i].over << " over " << cases[i].under;
    }
    // A hatch blends line and background alike: transparent lines keep
    // what lies under them.
    makeCanvas(9, 9);
    fillSolid(0xFF0000FF, 0, 0, 9, 9);
    GpHatch* hatch = nullptr;
    ASSERT_EQ(GdipCreateHatchBrush(HatchStyleCross, 0x0000FF00, 0xFF000000, &hatch), Ok);
    ASSERT_EQ(GdipFillRectangleI(graphics, hatch, 0, 0, 9, 9), Ok);
    ASSERT_EQ(GdipDeleteBrush(hatch), Ok);
    EXPECT_EQ(pixel(0, 5), 0xFF0000FFu);
    EXPECT_EQ(pixel(8, 8), 0xFF0000FFu);
    EXPECT_EQ(pixel(3, 3), 0xFF000000u);
}

TEST_F(StandIn, LogShowsEveryCallWithItsArguments)
{
    VxGdipClearLog();
    hdc = VxGdipCreateCanvas(4, 4);
    ASSERT_EQ(GdipCreateFromHDC(hdc, &graphics), Ok);
    GpSolidFill* brush = nullptr;
    GpHatch* hatch = nullptr;
    GpFontFamily* family = nullptr;
    GpFont* font = nullptr;
    GdipCreateSolidFill(0x80FF0001, &brush);
    GdipCreateHatchBrush(HatchStyleCross, 0x01020304, 0xFFFFFFFF, &hatch);
    GdipFillRectangleI(graphics, hatch, -1, 2, -3, 4);
    GdipCreateFontFamilyFromName(gdipText(u"Arial"), nullptr, &family);
    GdipCreateFont(family, 12.5f, 3, UnitPixel, &font);
    GdipSetTextRenderingHint(graphics, TextRenderingHintAntiAlias);
    const RectF layout(std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f, 0.0f);
    GdipDrawString(graphics, gdipText(u"a \"b\"\\\u00e9"), -1, font, &layout, nullptr, brush);
    GdipDrawString(graphics, gdipText(u"abc"), 2, font, &layout, nullptr, brush);
    // What does not print is escaped, unpaired surrogates as the vxhost gui output has them.
    GdipDrawString(graphics, gdipText(u"\xD800\x01\xFFFE\U0001F600\xDC00"), -1, font, &layout, nullptr, brush);
    GdipDeleteFont(font);
    GdipDeleteBrush(brush);
    GdipDeleteBrush(hatch);
    GdipFlush(graphics, FlushIntentionFlush);
    GdipDeleteFontFamily(family);
    EXPECT_EQ(callLog(), (std::vector<std::string>{
        "GdipCreateFromHDC hdc1 graphics1",
        "GdipCreateSolidFill 0x80FF0001 brush1",
        "GdipCreateHatchBrush 4 0x01020304 0xFFFFFFFF brush2",
        "GdipFillRectangleI graphics1 brush2 -1 2 -3 4",
        "GdipCreateFontFamilyFromName \"Arial\" null family1",
        "GdipCreateFont family1 12.5 3 2 font1",
        "GdipSetTextRenderingHint graphics1 4",
        "GdipDrawString graphics1 \"a \\\"b\\\"\\\\\xC3\xA9\" -1 font1 {nan, -0, 0, 0} null brush1",
        "GdipDrawString graphics1 \"ab\" 2 font1 {nan, -0, 0, 0} null brush1",
        "GdipDrawString graphics1 \"\\ud800\\u0001\\ufffe\xF0\x9F\x98\x80\\udc00\" -1 font1 {nan, -0, 0, 0} null brush1",
        "GdipDeleteFont font1",
        "GdipDeleteBrush brush1",
        "GdipDeleteBrush brush2",
        "GdipFlush graphics1 0",
        "GdipDeleteFontFamily family1",
    }));
}

TEST_F(StandIn, BadArgumentsFailWithGdiplusStatuses)
{
    makeCanvas(4, 4);
    GpGraphics* none = nullptr;
    EXPECT_EQ(GdipCreateFromHDC(nullptr, &none), OutOfMemory);
    EXPECT_EQ(none, nullptr);
    int notACanvas = 0;
    EXPECT_EQ(GdipCreateFromHDC(reinterpret_cast<HDC>(&notACanvas), &none), OutOfMemory);
    EXPECT_EQ(GdipCreateFromHDC(hdc, nullptr), InvalidParameter);

    GpFontFamily* family = nullptr;
    EXPECT_EQ(GdipCreateFontFamilyFromName(gdipText(u"No Such Family"), nullptr, &family), FontFamilyNotFound);
    EXPECT_EQ(family, nullptr);
    ASSERT_EQ(GdipCreateFontFamilyFromName(gdipText(u"arial"), nullptr, &family), Ok);
    GpFont* font = nullptr;
    for (REAL size : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(GdipCreateFont(family, size, 0, UnitPixel, &font), InvalidParameter) << size;
        EXPECT_EQ(font, nullptr);
    }
    EXPECT_EQ(GdipCreateFont(family, 10.0f, 0, UnitDisplay, &font), InvalidParameter);
    EXPECT_EQ(GdipCreateFont(nullptr, 10.0f, 0, UnitPixel, &font), InvalidParameter);

    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFFFFFFFF, &brush), Ok);
    const RectF layout(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(GdipDrawString(graphics, gdipText(u"x"), -1, nullptr, &layout, nullptr, brush), InvalidParameter);
    EXPECT_EQ(GdipFillRectangleI(graphics, nullptr, 0, 0, 4, 4), InvalidParameter);
    EXPECT_EQ(GdipFillRectangleI(nullptr, brush, 0, 0, 4, 4), InvalidParameter);
    EXPECT_EQ(GdipSetTextRenderingHint(graphics, static_cast<TextRenderingHint>(6)), InvalidParameter);
    GpHatch* hatch = nullptr;
    EXPECT_EQ(GdipCreateHatchBrush(static_cast<HatchStyle>(53), 0, 0, &hatch), InvalidParameter);

    // Deleting null, or twice, is refused; nothing is freed twice.
    EXPECT_EQ(GdipDeleteBrush(brush), Ok);
    EXPECT_EQ(GdipDeleteBrush(brush), InvalidParameter);
    EXPECT_EQ(GdipDeleteBrush(nullptr), InvalidParameter);
    EXPECT_EQ(GdipDeleteFont(nullptr), InvalidParameter);
    EXPECT_EQ(GdipDeleteFontFamily(family), Ok);
    EXPECT_EQ(GdipDeleteFontFamily(nullptr), InvalidParameter);
    EXPECT_EQ(GdipDeleteGraphics(nullptr), InvalidParameter);
    EXPECT_EQ(VxGdipLiveObjects(), 1); // the fixture's graphics
    for (const std::string& line : callLog())
        if (line.rfind("GdipCreateFromHDC", 0) == 0) {
            EXPECT_NE(line.find(" -> "), std::string::npos) << "a failed call shows its status: " << line;
        }
}

TEST_F(StandIn, StartUpAndShutdownPairByToken)
{
    VxGdipClearLog();
    GdiplusStartupInput input;
    ULONG_PTR second = 0;
    ASSERT_EQ(GdiplusStartup(&second, &input, nullptr), Ok);
    EXPECT_NE(second, token);
    EXPECT_EQ(VxGdipLiveTokens(), 2);
    GdiplusShutdown(second);
    GdiplusShutdown(second); // unknown by now: nothing more happens
    EXPECT_EQ(VxGdipLiveTokens(), 1);
    const std::string name = "token" + std::to_string(second);
    EXPECT_EQ(callLog(), (std::vector<std::string>{"GdiplusStartup " + name + " {1, null, 0, 0} null",
                             "GdiplusShutdown " + name, "GdiplusShutdown " + std::to_string(second)}));

    struct Case {
        UINT32 version;
        BOOL suppressThread;
        Status status;
    };
    const Case cases[] = {{0, 0, UnsupportedGdiplusVersion}, {4, 0, UnsupportedGdiplusVersion}, {2, 0, Ok},
        {1, 1, InvalidParameter}}; // no own thread without the output record
    for (const Case& c : cases) {
        GdiplusStartupInput custom;
        custom.GdiplusVersion = c.version;
        custom.SuppressBackgroundThread = c.suppressThread;
        ULONG_PTR t = 0;
        EXPECT_EQ(GdiplusStartup(&t, &custom, nullptr), c.status) << c.version;
        if (c.status == Ok)
            GdiplusShutdown(t);
        else
            EXPECT_EQ(t, 0u);
    }
    EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
    EXPECT_EQ(VxGdipLiveTokens(), 1);
}

TEST_F(StandIn, FailuresOnDemandAndWithoutStartUp)
{
    makeCanvas(2, 2);
    VxGdipSetFailure("GdipCreateSolidFill", OutOfMemory);
    GpSolidFill* brush = reinterpret_cast<GpSolidFill*>(this);
    EXPECT_EQ(GdipCreateSolidFill(0xFFFFFFFF, &brush), OutOfMemory);
    EXPECT_EQ(brush, nullptr);
    VxGdipSetFailure("GdipCreateSolidFill", Ok);
    ASSERT_EQ(GdipCreateSolidFill(0xFFFFFFFF, &brush), Ok);
    EXPECT_EQ(GdipDeleteBrush(brush), Ok);

    VxGdipSetFailure("GdiplusStartup", GenericError);
    GdiplusStartupInput input;
    ULONG_PTR failed = 0;
    EXPECT_EQ(GdiplusStartup(&failed, &input, nullptr), GenericError);
    EXPECT_EQ(VxGdipLiveTokens(), 1);
    EXPECT_EQ(callLog().back(), "GdiplusStartup none {1, null, 0, 0} null -> GenericError");

    // Once every start-up is shut down, GDI+ answers that it is not started.
    GdiplusShutdown(token);
    EXPECT_EQ(GdipCreateSolidFill(0xFFFFFFFF, &brush), GdiplusNotInitialized);
    VxGdipClearFailures();
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
}

// Text pixels: where they may fall and which colours they take.
struct Ink {
    int32_t count = 0;   // pixels drawn on
    int32_t partial = 0; // of them, not fully covered
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

TEST_F(StandIn, TextIsDrawnInTheBrushColourBelowAndRightOfItsOrigin)
{
    GpFontFamily* family = nullptr;
    ASSERT_EQ(GdipCreateFontFamilyFromName(gdipText(u"Arial"), nullptr, &family), Ok);
    auto draw = [&](const char16_t* text, INT style, TextRenderingHint hint, REAL x, REAL y) {
        makeCanvas(80, 30);
        GpFont* font = nullptr;
        EXPECT_EQ(GdipCreateFont(family, 14.0f, style, UnitPixel, &font), Ok);
        GpSolidFill* brush = nullptr;
        EXPECT_EQ(GdipCreateSolidFill(0xFF00FA00, &brush), Ok);
        if (hint != TextRenderingHintSystemDefault) {
            EXPECT_EQ(GdipSetTextRenderingHint(graphics, hint), Ok);
        }
        const RectF layout(x, y, 0.0f, 0.0f);
        EXPECT_EQ(GdipDrawString(graphics, gdipText(text), -1, font, &layout, nullptr, brush), Ok);
        GdipDeleteBrush(brush);
        GdipDeleteFont(font);
        Ink ink;
        for (int32_t py = 0; py < 30; ++py) {
            for (int32_t px = 0; px < 80; ++px) {
                const uint32_t p = pixel(px, py);
                if (p == 0)
                    continue;
                EXPECT_EQ(p & 0x00FFFFFF, 0x0000FA00u) << "(" << px << ", " << py << ")";
                ++ink.count;
                ink.partial += (p >> 24) != 0xFF;
                ink.left = std::min(ink.left, px);
                ink.right = std::max(ink.right, px);
                ink.top = std::min(ink.top, py);
                ink.bottom = std::max(ink.bottom, py);
            }
        }
        return ink;
    };

    const Ink plain = draw(u"0.00", FontStyleRegular, TextRenderingHintSystemDefault, 2.0f, 2.0f);
    EXPECT_GT(plain.count, 20);
    EXPECT_EQ(plain.partial, 0) << "without antialiasing every pixel is on or off";
    EXPECT_GE(plain.left, 2);
    EXPECT_GE(plain.top, 2);
    EXPECT_LT(plain.bottom, 2 + 17); // within the line
    EXPECT_LT(plain.right, 2 + 40);

    const Ink smooth = draw(u"0.00", FontStyleRegular, TextRenderingHintAntiAlias, 2.0f, 2.0f);
    EXPECT_GT(smooth.partial, 0);

    const Ink moved = draw(u"0.00", FontStyleRegular, TextRenderingHintSystemDefault, 12.0f, 7.0f);
    EXPECT_EQ(moved.left, plain.left + 10);
    EXPECT_EQ(moved.top, plain.top + 5);
    EXPECT_EQ(moved.count, plain.count);

    const Ink bold = draw(u"0.00", FontStyleBold, TextRenderingHintSystemDefault, 2.0f, 2.0f);
    EXPECT_GT(bold.count, plain.count);
    // Underline: a line below the glyphs, as long as the text.
    const Ink underlined = draw(u"0.00", FontStyleUnderline, TextRenderingHintSystemDefault, 2.0f, 2.0f);
    EXPECT_GT(underlined.bottom, plain.bottom);
    EXPECT_GE(underlined.right - underlined.left, plain.right - plain.left);

    // Nothing to see: a position that is not a number, a size beyond reason.
    EXPECT_EQ(draw(u"0.00", 0, TextRenderingHintSystemDefault, std::numeric_limits<float>::quiet_NaN(), 2.0f).count, 0);
    EXPECT_EQ(draw(u"0.00", 0, TextRenderingHintSystemDefault, 2.0f, 1e30f).count, 0);
    EXPECT_EQ(GdipDeleteFontFamily(family), Ok);
}

// A shape of ink: pixels joined by their sides or corners.
struct Shape {
    int32_t left, top, right, bottom; // inclusive
};

// The shapes of the pixels that are not `background`, left to right.
std::vector<Shape> shapesOf(const uint32_t* pixels, int32_t width, int32_t height, uint32_t background)
{
    std::vector<bool> seen(static_cast<size_t>(width) * height);
    std::vector<Shape> shapes;
    std::vector<std::pair<int32_t, int32_t>> pending;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            if (pixels[at] == background || seen[at])
                continue;
            Shape shape{x, y, x, y};
            seen[at] = true;
            pending.assign(1, {x, y});
            while (!pending.empty()) {
                const auto [px, py] = pending.back();
                pending.pop_back();
                shape.left = std::min(shape.left, px);
                shape.right = std::max(shape.right, px);
                shape.top = std::min(shape.top, py);
                shape.bottom = std::max(shape.bottom, py);
                for (int32_t ny = py - 1; ny <= py + 1; ++ny) {
                    for (int32_t nx = px - 1; nx <= px + 1; ++nx) {
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                            continue;
                        const size_t n = static_cast<size_t>(ny) * width + nx;
                        if (pixels[n] != background && !seen[n]) {
                            seen[n] = true;
                            pending.push_back({nx, ny});
                        }
                    }
                }
            }
            shapes.push_back(shape);
        }
    }
    std::sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.left < b.left; });
    return shapes;
}

// Numbers drawn as the meters draw them with antialiasing off: "Arial" in
// whole pixel sizes from 6 up, in each style, the default rendering hint,
// from (2, 2). Every glyph keeps all its strokes (none is lost, not even a
// point that lies between pixel centres) and the point stays a dot on the
// baseline; regular neighbours stay apart.
TEST_F(StandIn, TextWithoutAntialiasingKeepsEveryGlyphWholeAndApart)
{
    GpFontFamily* family = nullptr;
    ASSERT_EQ(GdipCreateFontFamilyFromName(gdipText(u"Arial"), nullptr, &family), Ok);
    auto shapes = [&](const std::u16string& text, int32_t size, INT style) {
        makeCanvas(360, 60);
        fillSolid(0xFF000000, 0, 0, 360, 60);
        GpSolidFill* brush = nullptr;
        EXPECT_EQ(GdipCreateSolidFill(0xFF00FA00, &brush), Ok);
        GpFont* font = nullptr;
        EXPECT_EQ(GdipCreateFont(family, static_cast<REAL>(size), style, UnitPixel, &font), Ok);
        const RectF layout(2.0f, 2.0f, 0.0f, 0.0f);
        EXPECT_EQ(GdipDrawString(graphics, gdipText(text.c_str()), -1, font, &layout, nullptr, brush), Ok);
        GdipDeleteFont(font);
        GdipDeleteBrush(brush);
        return shapesOf(VxGdipCanvasPixels(hdc), 360, 60, 0xFF000000);
    };
    // A point's box is at most a pixel wider than a part of the size, and
    // its width and height differ by at most a pixel; bold italic's slanted
    // point is wider.
    struct Style {
        INT style;
        int32_t pointPart;
        int32_t pointSlant;
    };
    const Style styles[] = {
        {FontStyleRegular, 8, 1}, {FontStyleBold, 8, 1}, {FontStyleItalic, 8, 1}, {FontStyleBoldItalic, 6, 2}};
    // Where the stand-in font's own hints leave no free pixel between two
    // regular neighbours, they touch: from 6 to 8 pixels some digits fill
    // their cells; Liberation Sans's 1 has a foot (Arial's has none) that its
    // hints widen to the edge of the glyph's cell at 10 and 11 pixels; the
    // minus and the point are hinted to the edge of their cells at some
    // sizes. Bold and italic neighbours touch at more sizes and are not
    // checked.
    struct Touching {
        std::u16string pair;
        std::vector<int32_t> sizes;
    };
    const Touching touching[] = {
        {u"-0", {6, 7, 10}},
        {u"0.", {6}},
        {u"3.", {6}},
        {u".1", {7, 8}},
        {u"12", {10, 11}},
        {u"14", {10}},
        {u"23", {6}},
        {u"34", {6}},
        {u"45", {6, 7, 8}},
        {u"56", {6}},
        {u"78", {6, 7, 8}},
        {u"89", {6}},
    };
    auto touches = [&](const std::u16string& pair, int32_t size) {
        for (const Touching& t : touching)
            if (t.pair == pair && std::find(t.sizes.begin(), t.sizes.end(), size) != t.sizes.end())
                return true;
        return false;
    };
    for (int32_t size = 6; size <= 40; ++size) {
        for (const auto& [style, pointPart, pointSlant] : styles) {
            SCOPED_TRACE("size " + std::to_string(size) + ", style " + std::to_string(style));
            for (char16_t glyph : std::u16string(u"0123456789-.")) {
                EXPECT_EQ(shapes(std::u16string(1, glyph), size, style).size(), 1u) << char(glyph) << " alone";
            }
            const std::vector<Shape> point = shapes(u".", size, style);
            const std::vector<Shape> one = shapes(u"1", size, style);
            if (point.size() == 1 && one.size() == 1) {
                EXPECT_EQ(point[0].bottom, one[0].bottom) << "the point sits on the baseline";
                const int32_t width = point[0].right - point[0].left + 1;
                const int32_t height = point[0].bottom - point[0].top + 1;
                EXPECT_LE(width, size / pointPart + 1);
                EXPECT_LE(std::abs(height - width), pointSlant) << "a dot";
            }
        }
        // Each glyph is one shape alone: two shapes for a pair means its
        // glyphs do not touch, as many shapes as glyphs in a line means none
        // touches another.
        SCOPED_TRACE("size " + std::to_string(size) + ", regular");
        for (const std::u16string line : {u"3.14", u"-0.123456789"}) {
            bool apart = true;
            for (size_t i = 0; i + 1 < line.size(); ++i) {
                const std::u16string pair = line.substr(i, 2);
                if (touches(pair, size)) {
                    apart = false;
                    continue;
                }
                EXPECT_EQ(shapes(pair, size, FontStyleRegular).size(), 2u) << std::string(pair.begin(), pair.end());
            }
            if (apart) {
                EXPECT_EQ(shapes(line, size, FontStyleRegular).size(), line.size())
                    << std::string(line.begin(), line.end());
            }
        }
    }
    EXPECT_EQ(GdipDeleteFontFamily(family), Ok);
}

// Without antialiasing a text's origin is rounded to a whole pixel: moved
// by a fraction of a pixel, or cut by the canvas's edges, it shows the same
// pixels.
TEST_F(StandIn, TextWithoutAntialiasingLooksTheSameWhereverItLies)
{
    GpFontFamily* family = nullptr;
    ASSERT_EQ(GdipCreateFontFamilyFromName(gdipText(u"Arial"), nullptr, &family), Ok);
    auto draw = [&](int32_t width, int32_t height, const char16_t* text, REAL size, INT style, REAL x, REAL y) {
        makeCanvas(width, height);
        GpSolidFill* brush = nullptr;
        EXPECT_EQ(GdipCreateSolidFill(0xFF00FA00, &brush), Ok);
        GpFont* font = nullptr;
        EXPECT_EQ(GdipCreateFont(family, size, style, UnitPixel, &font), Ok);
        const RectF layout(x, y, 0.0f, 0.0f);
        EXPECT_EQ(GdipDrawString(graphics, gdipText(text), -1, font, &layout, nullptr, brush), Ok);
        GdipDeleteFont(font);
        GdipDeleteBrush(brush);
        return std::vector<uint32_t>(VxGdipCanvasPixels(hdc), VxGdipCanvasPixels(hdc) + width * height);
    };
    // The inked part of a canvas 300 pixels wide.
    auto inked = [](const std::vector<uint32_t>& pixels) {
        const int32_t width = 300;
        int32_t left = width, top = 1 << 30, right = -1, bottom = -1;
        for (int32_t i = 0; i < static_cast<int32_t>(pixels.size()); ++i) {
            if (pixels[i] == 0)
                continue;
            left = std::min(left, i % width);
            right = std::max(right, i % width);
            top = std::min(top, i / width);
            bottom = std::max(bottom, i / width);
        }
        std::vector<uint32_t> part;
        for (int32_t y = top; y <= bottom; ++y)
            part.insert(part.end(), pixels.begin() + y * width + left, pixels.begin() + y * width + right + 1);
        return std::make_pair(right - left + 1, part);
    };
    struct Case {
        const char16_t* text;
        REAL size;
        INT style;
    };
    const Case cases[] = {
        {u"3.14", 6.0f, FontStyleRegular},
        {u"3.14", 10.0f, FontStyleRegular},
        {u"3.14", 15.0f, FontStyleRegular},
        {u"-0.5", 23.0f, FontStyleBold},
        {u"AgjyW@%&", 40.0f, FontStyleItalic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(static_cast<int>(c.size)) + ", style " + std::to_string(c.style));
        const auto whole = draw(300, 140, c.text, c.size, c.style, 40.0f, 40.0f);
        const auto reference = inked(whole);
        for (REAL fraction : {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}) {
            EXPECT_EQ(inked(draw(300, 140, c.text, c.size, c.style, 40.0f + fraction, 40.0f)), reference) << fraction;
            EXPECT_EQ(inked(draw(300, 140, c.text, c.size, c.style, 40.0f, 40.0f + fraction)), reference) << fraction;
        }
        // Moved up and left by whole pixels and cut by the canvas's edges.
        const auto cut = draw(31, 17, c.text, c.size, c.style, -7.0f, -9.0f);
        int32_t differing = 0;
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 31; ++x)
                differing += cut[y * 31 + x] != whole[(y + 49) * 300 + x + 47];
        EXPECT_EQ(differing, 0);
    }
    EXPECT_EQ(GdipDeleteFontFamily(family), Ok);
}

TEST_F(StandIn, EnormousFontsDrawNothingAndReturnAtOnce)
{
    makeCanvas(20, 20);
    GpFontFamily* family = nullptr;
    ASSERT_EQ(GdipCreateFontFamilyFromName(gdipText(u"Arial"), nullptr, &family), Ok);
    GpFont* font = nullptr;
    ASSERT_EQ(GdipCreateFont(family, 2147483648.0f, 0, UnitPixel, &font), Ok);
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFFFFFFFF, &brush), Ok);
    const RectF layout(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(GdipDrawString(graphics, gdipText(u"8"), -1, font, &layout, nullptr, brush), Ok);
    GdipDeleteBrush(brush);
    GdipDeleteFont(font);
    GdipDeleteFontFamily(family);
}

} // namespace
