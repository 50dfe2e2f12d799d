// The drawing modules of VX-GUI-SDK3 painting into a canvas of the GDI+
// stand-in: the GDI+ calls with their arguments and order, start-up and
// shutdown, every object freed within the paint, and the pixels.
#include "canvas.h"
#include "drawing.h"
#include "gui_host.h"
#include "module_file.h"

#include <gtest/gtest.h>
#include "test_support.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using vxhost::GuiModule;

namespace {

using Lines = std::vector<std::string>;

using vxtest::guiFile;

// What one paint run leaves behind for the checks.
struct Painted {
    Lines log; // start-up to destruction; tokens shown as "token"
    // Owned here so the pixels can still be read after the module is destroyed.
    std::unique_ptr<vxhost::Canvas> canvas;
    // Live GDI+ objects counted right after the paint, while the module still exists. 0 means the
    // paint freed everything itself.
    int32_t objectsAfterPaint = -1;
    // Live start-ups counted after the module is destroyed. 0 means any start-up was matched by a
    // shutdown.
    int32_t startupsAfterDestruction = -1;
};

struct PaintOptions {
    // With the area taken as r3 - r2 wide and r1 - r0 high, this default is 110 by 20, matching
    // the fill in meterLog.
    gmpi::MpRect rect{0, 20, 0, 110};
    // Runs after start-up and placement and before the paint, to set or store pin values.
    std::function<void(GuiModule&)> steps;
    bool startUp = true;
    bool placeIn = true;
};

// Creates the module, starts it, places it, runs the steps, paints once
// into a canvas of the area's size and destroys it, logging GDI+ all along.
Painted paint(const char16_t* id, const PaintOptions& options = {})
{
    Painted p;
    // Cleared first, so the log holds only this run's calls.
    vxhost::clearGdiplusCallLog();
    // Computed in 64 bits, so the difference of two extreme int32 coordinates cannot overflow. The
    // default rect gives w = 110 and h = 20.
    const int64_t w = int64_t{options.rect.r3} - options.rect.r2;
    const int64_t h = int64_t{options.rect.r1} - options.rect.r0;
    // An unplaced module, or one with an empty or negative area, gets a 0 by 0 canvas. The module
    // still paints; for example, the fill of -40 by 20 below lands on an empty canvas.
    const bool drawable = options.placeIn && w > 0 && h > 0;
    p.canvas = std::make_unique<vxhost::Canvas>(drawable ? static_cast<int32_t>(w) : 0, drawable ? static_cast<int32_t>(h) : 0);
    {
        // The inner scope ends the module's life before start-ups are counted, so shutdown in its
        // destructor is included.
        GuiModule module(guiFile(), id);
        if (options.startUp) {
            EXPECT_EQ(module.startUp(), gmpi::MP_OK);
        }
        auto face = vxhost::drawingFace(module);
        if (options.placeIn) {
            EXPECT_EQ(face->placeIn(options.rect), gmpi::MP_OK);
        }
        if (options.steps)
            options.steps(module);
        EXPECT_EQ(face->paintInto(p.canvas->deviceContext()), gmpi::MP_OK);
        p.objectsAfterPaint = vxhost::liveGdiplusObjects();
    }
    p.startupsAfterDestruction = vxhost::liveGdiplusStartups();
    // Start-up tokens differ from run to run, so they are reduced to "token" and whole logs can be
    // compared literally.
    const std::regex token("token[0-9]+");
    for (const std::string& line : vxhost::gdiplusCallLog())
        p.log.push_back(std::regex_replace(line, token, "token"));
    return p;
}

// The first log line of the function (or starting with the given call
// text when it holds arguments), or "".
std::string call(const Lines& log, const std::string& function)
{
    // A bare function name gets a trailing space, so "GdipCreateFont" cannot match
    // "GdipCreateFontFamilyFromName". Text that holds a space is used as given, so
    // "GdipCreateSolidFill 0x8" finds the first fill whose colour starts with 0x8.
    const std::string prefix = function.find(' ') == std::string::npos ? function + " " : function;
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0)
            return line;
    return "";
}

// Meter log with the given calls in the middle.
Lines meterLog(const std::string& text, const std::string& font, const std::string& draw, bool floatOrder,
    const std::string& deleteFont = "GdipDeleteFont font1")
{
    // Common meter sequence: a black background brush fills the whole 110 by 20 area, then a green
    // text brush and the Arial family are made before the font and the text.
    Lines log = {
        "GdiplusStartup token {1, null, 0, 0} null",
        "GdipCreateFromHDC hdc1 graphics1",
        "GdipCreateSolidFill 0xFF000000 brush1",
        "GdipFillRectangleI graphics1 brush1 0 0 110 20",
        "GdipCreateSolidFill 0xFF00FA00 brush2",
        "GdipCreateFontFamilyFromName \"Arial\" null family1",
        font,
        "GdipDrawString graphics1 \"" + text + "\" -1 " + draw,
    };
    // The float meter frees its font before the text brush; the bool and int meters free them the
    // other way round.
    if (floatOrder) {
        log.push_back(deleteFont);
        log.push_back("GdipDeleteBrush brush2");
    } else {
        log.push_back("GdipDeleteBrush brush2");
        log.push_back(deleteFont);
    }
    // Teardown after the text objects: background brush, flush, graphics, family and finally
    // shutdown.
    log.insert(log.end(), {"GdipDeleteBrush brush1", "GdipFlush graphics1 0", "GdipDeleteGraphics graphics1",
                              "GdipDeleteFontFamily family1", "GdiplusShutdown token"});
    return log;
}

TEST(GuiDrawingPaint, DefaultsBeforeAnyNotification)
{
    // The font-size pin holds 0: GDI+ makes no font of size 0, so the text
    // call gets none and draws nothing, while the background is filled.
    const std::string noFont = "GdipCreateFont family1 0 0 2 null -> InvalidParameter";
    // GdipDrawString with a null font fails, so no ink reaches the canvas.
    const std::string drawNoFont = "null {2, 2, 0, 0} null brush2 -> InvalidParameter";
    const std::string deleteNoFont = "GdipDeleteFont null -> InvalidParameter";
    struct Case {
        const char16_t* id;
        Lines log;
    };
    const Case cases[] = {
        {u"VX-Hatches-SDK3",
            {"GdiplusStartup token {1, null, 0, 0} null", "GdipCreateFromHDC hdc1 graphics1",
                "GdipCreateHatchBrush 4 0xFF00FF00 0xFF000000 brush1", "GdipFillRectangleI graphics1 brush1 0 0 110 20",
                "GdipDeleteBrush brush1", "GdipFlush graphics1 0", "GdipDeleteGraphics graphics1",
                "GdiplusShutdown token"}},
        {u"VX-Meter-Bool-SDK3", meterLog("False", noFont, drawNoFont, false, deleteNoFont)},
        {u"VX-Meter-Float-SDK3", meterLog("0.00", noFont, drawNoFont, true, deleteNoFont)},
        {u"VX-Meter-Int-SDK3", meterLog("0", noFont, drawNoFont, false, deleteNoFont)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id, c.id + std::char_traits<char16_t>::length(c.id)));
        const Painted p = paint(c.id);
        EXPECT_EQ(p.log, c.log);
        EXPECT_EQ(p.objectsAfterPaint, 0) << "every GDI+ object is freed within the paint";
        EXPECT_EQ(p.startupsAfterDestruction, 0);
        // The hatch draws green lines on every row and column that is a multiple of 8 over black.
        // For example, (8, 3) is green and (3, 3) is black. The meters leave the whole area black.
        const bool hatches = std::u16string(c.id) == u"VX-Hatches-SDK3";
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 110; ++x)
                ASSERT_EQ(p.canvas->pixel(x, y), hatches && (x % 8 == 0 || y % 8 == 0) ? 0xFF00FF00u : 0xFF000000u)
                    << "(" << x << ", " << y << ")";
    }
}

TEST(GuiDrawingPaint, MetersDrawTheirTextInTheTextColourOnTheBackground)
{
    PaintOptions options;
    // Font size 14 on pin 1, so a real font exists and the text is drawn.
    options.steps = [](GuiModule& m) { m.setInt(1, 14); };
    const Painted p = paint(u"VX-Meter-Float-SDK3", options);
    EXPECT_EQ(p.log, meterLog("0.00", "GdipCreateFont family1 14 0 2 font1", "font1 {2, 2, 0, 0} null brush2", true));
    int32_t ink = 0;
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 110; ++x) {
            const uint32_t pixel = p.canvas->pixel(x, y);
            // Only exact background or text colour is allowed, so any blended edge pixel fails.
            ASSERT_TRUE(pixel == 0xFF000000u || pixel == 0xFF00FA00u) << std::hex << pixel;
            if (pixel == 0xFF00FA00u) {
                ++ink;
                // Ink starts at the layout origin (2, 2), and "0.00" must end before x = 40.
                EXPECT_GE(x, 2);
                EXPECT_GE(y, 2);
                EXPECT_LT(x, 40);
            }
        }
    }
    // More than 20 ink pixels shows the text was really drawn, not only a few stray dots.
    EXPECT_GT(ink, 20);
}

// Each channel keeps only its low 8 bits: 256 gives 0x00, 300 gives 0x2C and -1 gives 0xFF. So
// pins 1 to 3 set to 256, 300 and -1 give 0xFF002CFF. Pins 0 to 3 hold the line ARGB, and pins 4
// to 7 the background ARGB: 0x1280, 1, 2, 3 give 0x80010203.
TEST(GuiDrawingPaint, HatchColoursComeFromTheLowestEightBitsOfEachChannel)
{
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> pins;
        std::string brush;
    };
    const Case cases[] = {
        // Pin 0 already holds 0, but the notification still takes it.
        {{{0, 0}}, "GdipCreateHatchBrush 4 0x0000FF00 0xFF000000 brush1"},
        {{{1, 256}, {2, 300}, {3, -1}}, "GdipCreateHatchBrush 4 0xFF002CFF 0xFF000000 brush1"},
        {{{4, 0x1280}, {5, 1}, {6, 2}, {7, 3}, {0, 511}}, "GdipCreateHatchBrush 4 0xFF00FF00 0x80010203 brush1"},
    };
    for (const Case& c : cases) {
        PaintOptions options;
        // A 9 by 9 area puts lines on x and y equal to 0 and 8. So (0, 4) and (4, 8) are line
        // pixels and (4, 4) is background.
        options.rect = {0, 9, 0, 9};
        options.steps = [&c](GuiModule& m) {
            for (const auto& [pin, value] : c.pins)
                m.setInt(pin, value);
        };
        const Painted p = paint(u"VX-Hatches-SDK3", options);
        EXPECT_EQ(call(p.log, "GdipCreateHatchBrush"), c.brush);
        if (c.pins.size() == 1) { // transparent lines over the empty canvas
            EXPECT_EQ(p.canvas->pixel(0, 4), 0u);
            EXPECT_EQ(p.canvas->pixel(4, 8), 0u);
            EXPECT_EQ(p.canvas->pixel(4, 4), 0xFF000000u);
        }
    }
}

// The differences go to the fill unchanged, even when negative. {100, 120, 30, 70} gives 70 - 30 =
// 40 wide and 120 - 100 = 20 high, and {0, 20, 50, 10} gives -40 wide.
TEST(GuiDrawingPaint, TheAreaIsTheRectanglesDifferencesFromTheOrigin)
{
    struct Case {
        gmpi::MpRect rect;
        bool placeIn;
        std::string fill;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, false, "GdipFillRectangleI graphics1 brush1 0 0 0 0"}, // never placed
        {{100, 120, 30, 70}, true, "GdipFillRectangleI graphics1 brush1 0 0 40 20"},
        {{0, 20, 50, 10}, true, "GdipFillRectangleI graphics1 brush1 0 0 -40 20"},
        {{30, 10, 0, 5}, true, "GdipFillRectangleI graphics1 brush1 0 0 5 -20"},
    };
    for (const char16_t* id : {u"VX-Hatches-SDK3", u"VX-Meter-Int-SDK3"}) {
        for (const Case& c : cases) {
            PaintOptions options;
            options.rect = c.rect;
            options.placeIn = c.placeIn;
            const Painted p = paint(id, options);
            EXPECT_EQ(call(p.log, "GdipFillRectangleI"), c.fill);
        }
    }
}

TEST(GuiDrawingPaint, MeterTextsAndSettings)
{
    using Steps = std::function<void(GuiModule&)>;
    struct Case {
        const char* what;
        const char16_t* id;
        Steps steps;
        std::string function;
        std::string line;
    };
    const char16_t* const boolMeter = u"VX-Meter-Bool-SDK3";
    const char16_t* const intMeter = u"VX-Meter-Int-SDK3";
    const char16_t* const floatMeter = u"VX-Meter-Float-SDK3";
    const std::string draw = "GdipDrawString graphics1 ";
    const std::string tail = " -1 font1 {2, 2, 0, 0} null brush2";
    // -FLT_MAX has 39 integer digits, so with 15 decimals the text is 1 + 39 + 1 + 15 = 56
    // characters. The ASSERT confirms that the buffer holds all of it.
    char longest[80];
    std::snprintf(longest, sizeof longest, "%.15f", static_cast<double>(-FLT_MAX));
    ASSERT_EQ(std::string(longest).size(), 56u);
    // Style 5 and -1 become 0, while 3 and 4 pass through. Negative x or y becomes 0, but NaN and
    // -0 stay. Decimals are clamped to 1 to 15. An int or bool value and the font size are read at
    // paint time even when only stored, while the float meter keeps its last notified value. Text
    // colour 0x180, 300, default 0xFA, -1 gives 0x802CFAFF.
    const Case cases[] = {
        {"style 5 is regular", boolMeter, [](GuiModule& m) { m.setInt(2, 5); }, "GdipCreateFont", "GdipCreateFont family1 14 0 2 font1"},
        {"style -1 is regular", intMeter, [](GuiModule& m) { m.setInt(2, -1); }, "GdipCreateFont", "GdipCreateFont family1 14 0 2 font1"},
        {"style 4 is underline", floatMeter, [](GuiModule& m) { m.setInt(2, 4); }, "GdipCreateFont", "GdipCreateFont family1 14 4 2 font1"},
        {"style 3", boolMeter, [](GuiModule& m) { m.setInt(2, 3); }, "GdipCreateFont", "GdipCreateFont family1 14 3 2 font1"},
        {"size stored without notification", intMeter, [](GuiModule& m) { m.storeInt(1, 20); }, "GdipCreateFont", "GdipCreateFont family1 20 0 2 font1"},
        {"largest size", floatMeter, [](GuiModule& m) { m.storeInt(1, INT_MAX); }, "GdipCreateFont", "GdipCreateFont family1 2.14748365e+09 0 2 font1"},
        {"x below 0", intMeter, [](GuiModule& m) { m.setFloat(3, -3.0f); }, "GdipDrawString", draw + "\"0\" -1 font1 {0, 2, 0, 0} null brush2"},
        {"x NaN stays", boolMeter, [](GuiModule& m) { m.setFloat(3, NAN); }, "GdipDrawString", draw + "\"False\" -1 font1 {nan, 2, 0, 0} null brush2"},
        {"x -0 stays", floatMeter, [](GuiModule& m) { m.setFloat(3, -0.0f); }, "GdipDrawString", draw + "\"0.00\" -1 font1 {-0, 2, 0, 0} null brush2"},
        {"y below 0, x kept", intMeter, [](GuiModule& m) { m.setFloat(3, 7.5f); m.setFloat(4, -0.5f); }, "GdipDrawString", draw + "\"0\" -1 font1 {7.5, 0, 0, 0} null brush2"},
        {"decimals 0 give 1", floatMeter, [](GuiModule& m) { m.setInt(5, 0); }, "GdipDrawString", draw + "\"0.0\"" + tail},
        {"decimals -7 give 1", floatMeter, [](GuiModule& m) { m.setInt(5, -7); }, "GdipDrawString", draw + "\"0.0\"" + tail},
        {"decimals 16 give 15", floatMeter, [](GuiModule& m) { m.setInt(5, 16); }, "GdipDrawString", draw + "\"0.000000000000000\"" + tail},
        {"1.005 as a float is below 1.005", floatMeter, [](GuiModule& m) { m.setFloat(0, 1.005f); }, "GdipDrawString", draw + "\"1.00\"" + tail},
        {"rounding", floatMeter, [](GuiModule& m) { m.setInt(5, 3); m.setFloat(0, -2.5f); }, "GdipDrawString", draw + "\"-2.500\"" + tail},
        {"the longest text is drawn whole", floatMeter, [](GuiModule& m) { m.setInt(5, 15); m.setFloat(0, -FLT_MAX); }, "GdipDrawString", draw + "\"" + longest + "\"" + tail},
        {"infinity", floatMeter, [](GuiModule& m) { m.setFloat(0, -INFINITY); }, "GdipDrawString", draw + "\"-inf\"" + tail},
        {"float keeps the notified value", floatMeter, [](GuiModule& m) { m.setFloat(0, 5.0f); m.storeFloat(0, 7.0f); }, "GdipDrawString", draw + "\"5.00\"" + tail},
        {"bool byte 2 is true", boolMeter, [](GuiModule& m) { m.setByte(0, 2); }, "GdipDrawString", draw + "\"True\"" + tail},
        {"bool read at paint time", boolMeter, [](GuiModule& m) { m.storeByte(0, 1); }, "GdipDrawString", draw + "\"True\"" + tail},
        {"int read at paint time", intMeter, [](GuiModule& m) { m.storeInt(0, 42); }, "GdipDrawString", draw + "\"42\"" + tail},
        {"int minimum in full", intMeter, [](GuiModule& m) { m.setInt(0, INT_MIN); }, "GdipDrawString", draw + "\"-2147483648\"" + tail},
        {"text colour channels", boolMeter, [](GuiModule& m) { m.setInt(6, 0x180); m.setInt(7, 300); m.setInt(9, -1); }, "GdipCreateSolidFill 0x8", "GdipCreateSolidFill 0x802CFAFF brush2"},
        {"background channels", intMeter, [](GuiModule& m) { m.setInt(10, -2); m.setInt(13, 256); m.setInt(12, 7); }, "GdipCreateSolidFill", "GdipCreateSolidFill 0xFE000700 brush1"},
        {"float meter channels", floatMeter, [](GuiModule& m) { m.setInt(8, 17); m.setInt(14, 33); }, "GdipCreateSolidFill 0xFF1", "GdipCreateSolidFill 0xFF11FA00 brush2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaintOptions options;
        options.steps = [&c](GuiModule& m) {
            // Every case starts from font size 14, so the font and the text calls exist to be
            // compared.
            m.setInt(1, 14);
            c.steps(m);
        };
        const Painted p = paint(c.id, options);
        EXPECT_EQ(call(p.log, c.function), c.line);
        EXPECT_EQ(p.objectsAfterPaint, 0);
    }
}

TEST(GuiDrawingPaint, AntialiasingOnlyWhenTheStoredByteIsNotZero)
{
    struct Case {
        const char16_t* id;
        int32_t pin;
        uint8_t byte;
        bool hinted;
    };
    // Any non-zero byte turns the hint on, as 1, 2 and 255 show, and 0 leaves the call out. The
    // float meter's pin is 6, one above the others.
    const Case cases[] = {{u"VX-Meter-Bool-SDK3", 5, 1, true}, {u"VX-Meter-Int-SDK3", 5, 2, true},
        {u"VX-Meter-Float-SDK3", 6, 255, true}, {u"VX-Meter-Float-SDK3", 6, 0, false},
        {u"VX-Meter-Bool-SDK3", 5, 0, false}};
    for (const Case& c : cases) {
        PaintOptions options;
        options.steps = [&c](GuiModule& m) {
            m.setInt(1, 14);
            m.setByte(c.pin, c.byte);
        };
        const Painted p = paint(c.id, options);
        const std::string hint = call(p.log, "GdipSetTextRenderingHint");
        EXPECT_EQ(hint, c.hinted ? "GdipSetTextRenderingHint graphics1 4" : "") << int(c.byte);
        if (c.hinted) { // right before the text
            auto at = std::find(p.log.begin(), p.log.end(), hint);
            // Guards the at[1] read below when the hint is the last line.
            ASSERT_NE(at + 1, p.log.end());
            EXPECT_EQ(at[1].rfind("GdipDrawString", 0), 0u);
        }
    }
}

TEST(GuiDrawingPaint, ShutdownOnlyAfterASuccessfulStartUp)
{
    for (const char16_t* id : {u"VX-Hatches-SDK3", u"VX-Meter-Bool-SDK3"}) {
        // Never started: no shutdown, and GDI+ refuses to paint.
        PaintOptions withoutStartUp;
        // Without start-up GDI+ stays uninitialised: making the graphics fails, the canvas keeps
        // its zero pixels and no shutdown is logged.
        withoutStartUp.startUp = false;
        Painted p = paint(id, withoutStartUp);
        EXPECT_EQ(call(p.log, "GdiplusStartup"), "");
        EXPECT_EQ(call(p.log, "GdiplusShutdown"), "");
        EXPECT_EQ(call(p.log, "GdipCreateFromHDC"), "GdipCreateFromHDC hdc1 null -> GdiplusNotInitialized");
        EXPECT_EQ(p.canvas->pixel(3, 3), 0u);
        EXPECT_EQ(p.objectsAfterPaint, 0);

        // Start-up failed: no shutdown either.
        vxhost::setGdiplusFailure("GdiplusStartup", 1);
        p = paint(id);
        vxhost::clearGdiplusFailures();
        EXPECT_EQ(p.log.front(), "GdiplusStartup none {1, null, 0, 0} null -> GenericError");
        EXPECT_EQ(call(p.log, "GdiplusShutdown"), "");
        EXPECT_EQ(p.startupsAfterDestruction, 0);
    }
}

TEST(GuiDrawingPaint, AnObjectThatCannotBeMadeLeavesANullAndTheRestIsFreed)
{
    struct Case {
        const char16_t* id;
        const char* failing;
        bool backgroundFilled;
    };
    // backgroundFilled is true only where the failing object comes after the background fill, that
    // is the font family and the font. A failed first brush or graphics leaves the canvas at 0.
    const Case cases[] = {
        {u"VX-Meter-Int-SDK3", "GdipCreateFontFamilyFromName", true},
        {u"VX-Meter-Float-SDK3", "GdipCreateFont", true},
        {u"VX-Meter-Bool-SDK3", "GdipCreateSolidFill", false},
        {u"VX-Meter-Float-SDK3", "GdipCreateFromHDC", false},
        {u"VX-Hatches-SDK3", "GdipCreateHatchBrush", false},
        {u"VX-Hatches-SDK3", "GdipCreateFromHDC", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        vxhost::setGdiplusFailure(c.failing, 3); // OutOfMemory
        PaintOptions options;
        options.steps = [](GuiModule& m) { m.setInt(1, 14); };
        const Painted p = paint(c.id, options);
        vxhost::clearGdiplusFailures();
        EXPECT_EQ(p.objectsAfterPaint, 0);
        // (100, 15) lies inside the 110 by 20 area but away from the text that starts at (2, 2).
        EXPECT_EQ(p.canvas->pixel(100, 15), c.backgroundFilled ? 0xFF000000u : 0u);
        EXPECT_NE(call(p.log, c.failing).find(" -> OutOfMemory"), std::string::npos);
        // Start-up itself succeeded in each case, so shutdown must still close the log.
        EXPECT_EQ(p.log.back(), "GdiplusShutdown token");
    }
}

} // namespace
