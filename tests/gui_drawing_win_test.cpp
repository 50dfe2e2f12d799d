// The drawing modules of VX-GUI-SDK3 painting through the system's GDI+
// into a memory device context: the pixels read back from its DIB section.
// GDI+'s calls themselves are checked on Linux, against the stand-in's log.
#include "canvas.h"
#include "drawing.h"
#include "gui_host.h"
#include "module_file.h"

#include <gtest/gtest.h>
#include "test_support.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using vxhost::GuiModule;

namespace {

using vxtest::guiFile;

// A device context keeps no alpha that means anything: colours compare as RGB.
uint32_t rgb(uint32_t pixel)
{
    return pixel & 0xFFFFFFu;
}

// Starts the module, places it in the rectangle, runs the steps and paints
// once into a canvas of the given size.
std::unique_ptr<vxhost::Canvas> paint(const char16_t* id, int32_t width, int32_t height, gmpi::MpRect rect,
                                      const std::function<void(GuiModule&)>& steps = {})
{
    auto canvas = std::make_unique<vxhost::Canvas>(width, height);
    GuiModule module(guiFile(), id);
    EXPECT_EQ(module.startUp(), gmpi::MP_OK);
    auto face = vxhost::drawingFace(module);
    EXPECT_TRUE(face);
    if (!face)
        return canvas;
    EXPECT_EQ(face->placeIn(rect), gmpi::MP_OK);
    if (steps)
        steps(module);
    EXPECT_EQ(face->paintInto(canvas->deviceContext()), gmpi::MP_OK);
    return canvas;
}

TEST(GdiplusHatches, DefaultPaintIsTheGreenCrossHatchOnBlack)
{
    auto canvas = paint(u"VX-Hatches-SDK3", 40, 30, gmpi::MpRect{0, 30, 0, 40});
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(rgb(canvas->pixel(x, y)), x % 8 == 0 || y % 8 == 0 ? 0x00FF00u : 0x000000u) << x << "," << y;
}

TEST(GdiplusHatches, ChannelsTakeTheirLowEightBitsAndOnlyTheAreaIsFilled)
{
    // Fore red 300 -> 44, green 10, blue 20; back red -1 -> 255, green 256 -> 0, blue 7.
    auto canvas = paint(u"VX-Hatches-SDK3", 40, 30, gmpi::MpRect{0, 20, 0, 30}, [](GuiModule& m) {
        const int32_t values[] = {255, 300, 10, 20, 255, -1, 256, 7};
        for (int32_t pin = 0; pin < 8; ++pin)
            ASSERT_EQ(m.setInt(pin, values[pin]), gmpi::MP_OK);
    });
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            uint32_t expected = 0x000000u; // outside the 30 x 20 area: untouched
            if (x < 30 && y < 20)
                expected = x % 8 == 0 || y % 8 == 0 ? 0x2C0A14u : 0xFF0007u;
            ASSERT_EQ(rgb(canvas->pixel(x, y)), expected) << x << "," << y;
        }
    }
}

TEST(GdiplusHatches, TransparentForeLeavesTheLinesUnpainted)
{
    auto canvas = paint(u"VX-Hatches-SDK3", 16, 16, gmpi::MpRect{0, 16, 0, 16}, [](GuiModule& m) {
        ASSERT_EQ(m.setInt(0, 0), gmpi::MP_OK); // fore alpha 0, the pin's value already
        ASSERT_EQ(m.setInt(5, 90), gmpi::MP_OK);
    });
    EXPECT_EQ(canvas->pixel(0, 5), 0u);
    EXPECT_EQ(canvas->pixel(8, 8), 0u);
    EXPECT_EQ(rgb(canvas->pixel(3, 5)), 0x5A0000u);
}

struct Meter {
    const char16_t* id;
    int32_t textXPin;
    int32_t firstColourPin; // text alpha; background alpha four pins on
    std::function<void(GuiModule&)> setValue;
};

const Meter meters[] = {
    {u"VX-Meter-Bool-SDK3", 3, 6, [](GuiModule& m) { ASSERT_EQ(m.setByte(0, 1), gmpi::MP_OK); }},
    {u"VX-Meter-Int-SDK3", 3, 6, [](GuiModule& m) { ASSERT_EQ(m.setInt(0, -2147483647 - 1), gmpi::MP_OK); }},
    {u"VX-Meter-Float-SDK3", 3, 7, [](GuiModule& m) { ASSERT_EQ(m.setFloat(0, -12.5f), gmpi::MP_OK); }},
};

std::string name(const char16_t* id)
{
    return std::string(id, id + std::char_traits<char16_t>::length(id));
}

// Within the top left width x height pixels: how many are of the text
// colour, how many are no blend of the two colours (each channel between
// the background's and the text's), and where the first pixels not of the
// background lie.
struct TextPixels {
    int32_t exact = 0;
    int32_t foreign = 0;
    int32_t left = 1 << 30, top = 1 << 30;
};

bool isBlend(uint32_t p, uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (p >> shift) & 0xFF, ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (c < std::min(ca, cb) || c > std::max(ca, cb))
            return false;
    }
    return true;
}

TextPixels textPixels(const vxhost::Canvas& canvas, int32_t width, int32_t height, uint32_t background, uint32_t text)
{
    TextPixels found;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = rgb(canvas.pixel(x, y));
            if (p == background)
                continue;
            found.exact += p == text;
            found.foreign += !isBlend(p, background, text);
            found.left = std::min(found.left, x);
            found.top = std::min(found.top, y);
        }
    }
    return found;
}

TEST(GdiplusMeters, BackgroundFillsTheAreaAndTextIsDrawnInItsColourFromTheOrigin)
{
    for (const Meter& meter : meters) {
        SCOPED_TRACE(name(meter.id));
        // Text 0x20C0F0 from (30, 3) at 14 pixels on a 0x405060 background.
        auto canvas = paint(meter.id, 110, 24, gmpi::MpRect{0, 20, 0, 110}, [&](GuiModule& m) {
            meter.setValue(m);
            ASSERT_EQ(m.setInt(1, 14), gmpi::MP_OK);
            ASSERT_EQ(m.setFloat(meter.textXPin, 30.0f), gmpi::MP_OK);
            ASSERT_EQ(m.setFloat(meter.textXPin + 1, 3.0f), gmpi::MP_OK);
            const int32_t colours[] = {255, 0x20, 0xC0, 0xF0, 255, 0x40, 0x50, 0x60};
            for (int32_t k = 0; k < 8; ++k)
                ASSERT_EQ(m.setInt(meter.firstColourPin + k, colours[k]), gmpi::MP_OK);
        });
        const TextPixels text = textPixels(*canvas, 110, 20, 0x405060u, 0x20C0F0u);
        EXPECT_GT(text.exact, 0) << "text pixels in the text colour";
        EXPECT_EQ(text.foreign, 0);
        EXPECT_GE(text.left, 30);
        EXPECT_GE(text.top, 3);
        // The area's corners are background; the rows below the area untouched.
        EXPECT_EQ(rgb(canvas->pixel(0, 0)), 0x405060u);
        EXPECT_EQ(rgb(canvas->pixel(109, 19)), 0x405060u);
        EXPECT_EQ(rgb(canvas->pixel(5, 15)), 0x405060u);
        EXPECT_EQ(canvas->pixel(50, 22), 0u);
    }
}

TEST(GdiplusMeters, DefaultColoursAreGreen250OnOpaqueBlack)
{
    for (const Meter& meter : meters) {
        SCOPED_TRACE(name(meter.id));
        auto canvas = paint(meter.id, 110, 20, gmpi::MpRect{0, 20, 0, 110}, [&](GuiModule& m) {
            ASSERT_EQ(m.setInt(1, 16), gmpi::MP_OK);
        });
        const TextPixels text = textPixels(*canvas, 110, 20, 0x000000u, 0x00FA00u);
        EXPECT_GT(text.exact, 0);
        EXPECT_EQ(text.foreign, 0);
        EXPECT_GE(text.left, 2);
        EXPECT_GE(text.top, 2);
        EXPECT_EQ(canvas->pixel(0, 0) >> 24, 0xFFu) << "the background fill is opaque";
    }
}

} // namespace
