// vxhost paint: the GDI+ call log it prints, the size and what the module
// sends, the PNG of the canvas, and bad arguments.
#include "canvas.h"

#include <gtest/gtest.h>
#include "test_support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

vxtest::CommandResult paint(const std::string& id, const std::vector<std::string>& more)
{
    std::vector<std::string> args = {"paint", vxtest::modulePath("VX-GUI-SDK3.sem"), id};
    args.insert(args.end(), more.begin(), more.end());
    return vxtest::runVxhost(args);
}

std::string pngPath()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = testing::TempDir() + "vxhost_paint_" + info->name() + ".png";
    std::remove(path.c_str());
    return path;
}

Lines meterLines(const std::string& text)
{
    return {"GdiplusStartup token1 {1, null, 0, 0} null", "size 110 20", "GdipCreateFromHDC hdc1 graphics1",
        "GdipCreateSolidFill 0xFF000000 brush1", "GdipFillRectangleI graphics1 brush1 0 0 110 20",
        "GdipCreateSolidFill 0xFF00FA00 brush2", "GdipCreateFontFamilyFromName \"Arial\" null family1",
        "GdipCreateFont family1 0 0 2 null -> InvalidParameter",
        "GdipDrawString graphics1 \"" + text + "\" -1 null {2, 2, 0, 0} null brush2 -> InvalidParameter"};
}

Lines meterEnd(bool floatOrder)
{
    Lines end = floatOrder ? Lines{"GdipDeleteFont null -> InvalidParameter", "GdipDeleteBrush brush2"}
                           : Lines{"GdipDeleteBrush brush2", "GdipDeleteFont null -> InvalidParameter"};
    end.insert(end.end(), {"GdipDeleteBrush brush1", "GdipFlush graphics1 0", "GdipDeleteGraphics graphics1",
                              "GdipDeleteFontFamily family1", "GdiplusShutdown token1"});
    return end;
}

Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(VxhostPaint, EachDrawingModuleBeforeAnyNotification)
{
    struct Case {
        const char* id;
        Lines out;
    };
    const Case cases[] = {
        {"VX-Hatches-SDK3",
            {"GdiplusStartup token1 {1, null, 0, 0} null", "size 100 20", "GdipCreateFromHDC hdc1 graphics1",
                "GdipCreateHatchBrush 4 0xFF00FF00 0xFF000000 brush1", "GdipFillRectangleI graphics1 brush1 0 0 110 20",
                "GdipDeleteBrush brush1", "GdipFlush graphics1 0", "GdipDeleteGraphics graphics1",
                "GdiplusShutdown token1"}},
        {"VX-Meter-Bool-SDK3", concat(meterLines("False"), meterEnd(false))},
        {"VX-Meter-Float-SDK3", concat(meterLines("0.00"), meterEnd(true))},
        {"VX-Meter-Int-SDK3", concat(meterLines("0"), meterEnd(false))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string png = pngPath();
        const auto result = paint(c.id, {"--rect", "0,20,0,110", "--offer", "200,20", "--png", png});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(vxtest::lines(result.out), c.out);
        EXPECT_EQ(result.err, "");
        vxhost::Picture picture;
        ASSERT_TRUE(vxhost::readPng(png, picture));
        ASSERT_EQ(picture.width, 110);
        ASSERT_EQ(picture.height, 20);
        const bool hatches = std::string(c.id) == "VX-Hatches-SDK3";
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 110; ++x)
                ASSERT_EQ(picture.pixels[static_cast<size_t>(y * 110 + x)],
                    hatches && (x % 8 == 0 || y % 8 == 0) ? 0xFF00FF00u : 0xFF000000u)
                    << "(" << x << ", " << y << ")";
        std::remove(png.c_str());
    }
}

TEST(VxhostPaint, StepsPrintTheirRedrawsAndThePngShowsTheText)
{
    const std::string png = pngPath();
    const auto result = paint("VX-Meter-Int-SDK3", {"--rect", "5,35,10,70", "1=16", "store:0=-42", "--png", png});
    EXPECT_EQ(result.status, 0) << result.err;
    const Lines out = vxtest::lines(result.out);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[1], "redraw"); // the font size's; the store asks for nothing
    EXPECT_NE(out[2], "redraw");
    EXPECT_NE(std::find(out.begin(), out.end(), "GdipDrawString graphics1 \"-42\" -1 font1 {2, 2, 0, 0} null brush2"),
        out.end());
    vxhost::Picture picture;
    ASSERT_TRUE(vxhost::readPng(png, picture));
    EXPECT_EQ(picture.width, 60);
    EXPECT_EQ(picture.height, 30);
    int32_t ink = 0;
    for (uint32_t p : picture.pixels) {
        ASSERT_TRUE(p == 0xFF000000u || p == 0xFF00FA00u) << std::hex << p;
        ink += p == 0xFF00FA00u;
    }
    EXPECT_GT(ink, 20);
    std::remove(png.c_str());
}

TEST(VxhostPaint, AnEmptyAreaPaintsWithoutAPictureAndIsRefusedWithOne)
{
    for (const char* rect : {"0,0,0,10", "0,20,50,10", "0,0,110,20"}) {
        SCOPED_TRACE(rect);
        const auto calls = paint("VX-Hatches-SDK3", {"--rect", rect});
        EXPECT_EQ(calls.status, 0) << calls.err;
        EXPECT_NE(calls.out.find("GdipFillRectangleI graphics1 brush1"), std::string::npos);
        EXPECT_EQ(calls.err, "");

        // Refused before the module is created: nothing runs.
        const std::string png = pngPath();
        const auto refused = paint("VX-Hatches-SDK3", {"--rect", rect, "--png", png});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(vxtest::lines(refused.err).size(), 1u) << refused.err;
        EXPECT_NE(refused.err.find("R0 to R3 are top, bottom, left, right"), std::string::npos) << refused.err;
        vxhost::Picture picture;
        EXPECT_FALSE(vxhost::readPng(png, picture));
    }
}

TEST(VxhostPaint, BadArgumentsExitWithStatusTwo)
{
    const std::vector<std::vector<std::string>> bad = {
        {"VX-Hatches-SDK3"},                                   // no --rect
        {"VX-Hatches-SDK3", "--rect", "0,1,2"},
        {"VX-Hatches-SDK3", "--rect", "0,1,2,3,4"},
        {"VX-Hatches-SDK3", "--rect", "0,a,2,3"},
        {"VX-Hatches-SDK3", "--rect"},
        {"VX-Hatches-SDK3", "--rect", "0,1,0,1", "--offer", "5"},
        {"VX-Hatches-SDK3", "--rect", "0,1,0,1", "--bogus"},
        {"VX-Hatches-SDK3", "--rect", "0,1,0,1", "0=x"},
        {"VX-Hatches-SDK3", "--rect", "0,100000,0,10"},        // larger than a canvas
        {"VX-Int-RedirSDK3", "--rect", "0,1,0,1"},             // does not draw
        {"VX-No-Such-SDK3", "--rect", "0,1,0,1"},
    };
    for (const auto& args : bad) {
        const auto result = paint(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
        EXPECT_EQ(result.status, 2) << args.back() << "\n" << result.out;
        EXPECT_EQ(vxtest::lines(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("vxhost: ", 0), 0u) << result.err;
    }
}

} // namespace
