// The drawing modules of VX-GUI-SDK3 (hatch painter and meters) as a host
// sees them without painting: registration and pins, binding to the host's
// drawing face, redraw requests and the size they ask for.
#include "drawing.h"
#include "gui_host.h"
#include "module_file.h"

#include <gtest/gtest.h>
#include "test_support.h"

#include <string>
#include <vector>

using vxhost::GuiModule;
using vxhost::GuiRecord;

namespace {

using vxtest::guiFile;

// Short names for the SDK's pin data types, so that each row of the table below can list its pin
// types in index order.
constexpr int32_t B = gmpi::MP_BOOL;
constexpr int32_t I = gmpi::MP_INT;
constexpr int32_t F = gmpi::MP_FLOAT;

// Expected registration of one drawing module: its id and the data type of each pin, where the
// vector's size is the pin count.
struct Drawer {
    const char16_t* id;
    std::vector<int32_t> pinTypes; // by index
};

// The hatch painter, with eight int pins, and the three meters, whose pin 0 has the type named in
// the id.
const Drawer drawers[] = {
    {u"VX-Hatches-SDK3", {I, I, I, I, I, I, I, I}},
    {u"VX-Meter-Bool-SDK3", {B, I, I, F, F, B, I, I, I, I, I, I, I, I}},
    {u"VX-Meter-Float-SDK3", {F, I, I, F, F, I, B, I, I, I, I, I, I, I, I}},
    {u"VX-Meter-Int-SDK3", {I, I, I, F, F, B, I, I, I, I, I, I, I, I}},
};

// Narrows each UTF-16 unit to one char, which reads correctly only for ASCII ids such as these;
// the result is used only as trace text.
std::string utf8(const char16_t* id)
{
    return std::string(id, id + std::char_traits<char16_t>::length(id));
}

// A value of the pin's type, all bytes 1 (the bool byte 1, int 0x01010101).
std::vector<uint8_t> someValue(int32_t type)
{
    // A float pin gets the same four 1 bytes, read as whatever float that bit pattern is. The test
    // only needs a value the pin accepts.
    return std::vector<uint8_t>(type == B ? 1 : 4, 1);
}

TEST(GuiDrawing, RegisteredUnderSubtypeOneWithTheirPins)
{
    for (const Drawer& d : drawers) {
        SCOPED_TRACE(utf8(d.id));
        EXPECT_EQ(guiFile().subtypeOf(d.id), gmpi::MP_SUB_TYPE_GUI);
        GuiModule module(guiFile(), d.id);
        // Asserted rather than expected, so that the loop below never indexes past the module's
        // pins.
        ASSERT_EQ(module.pins().size(), d.pinTypes.size());
        for (size_t i = 0; i < d.pinTypes.size(); ++i) {
            EXPECT_EQ(module.pins()[i].index, static_cast<int32_t>(i));
            EXPECT_EQ(module.pins()[i].dataType, d.pinTypes[i]) << "pin " << i;
        }
        // Every module must also expose a drawing face, which the size test further down depends
        // on.
        EXPECT_TRUE(vxhost::drawingFace(module));
    }
}

TEST(GuiDrawing, CreationNeedsIGuiHostAndICompositedHost)
{
    for (const Drawer& d : drawers) {
        SCOPED_TRACE(utf8(d.id));
        vxhost::GuiHostFaces noComposited;
        noComposited.compositedHost = false;
        // Each of the two hosts lacks exactly one face, and creation must fail for both. The
        // default faces offer both, so the last call must succeed.
        EXPECT_EQ(GuiModule::creationResult(guiFile(), d.id, gmpi::MP_SUB_TYPE_GUI, noComposited), gmpi::MP_FAIL);
        vxhost::GuiHostFaces noGuiHost;
        noGuiHost.guiHost = false;
        EXPECT_EQ(GuiModule::creationResult(guiFile(), d.id, gmpi::MP_SUB_TYPE_GUI, noGuiHost), gmpi::MP_FAIL);
        EXPECT_EQ(GuiModule::creationResult(guiFile(), d.id, gmpi::MP_SUB_TYPE_GUI), gmpi::MP_OK);
    }
}

TEST(GuiDrawing, EveryNotificationAsksForOneRedrawAndSendsNothing)
{
    for (const Drawer& d : drawers) {
        SCOPED_TRACE(utf8(d.id));
        GuiModule module(guiFile(), d.id);
        EXPECT_EQ(module.startUp(), gmpi::MP_OK);
        EXPECT_TRUE(module.takeRecords().empty()) << "start-up neither sends nor asks for a redraw";
        for (int32_t pin = 0; pin < static_cast<int32_t>(d.pinTypes.size()); ++pin) {
            SCOPED_TRACE(pin);
            // Notified twice with the same value, and once more without a store.
            ASSERT_EQ(module.setBytes(pin, someValue(d.pinTypes[pin])), gmpi::MP_OK);
            ASSERT_EQ(module.setBytes(pin, someValue(d.pinTypes[pin])), gmpi::MP_OK);
            ASSERT_EQ(module.firePinHandler(pin), gmpi::MP_OK);
            const std::vector<GuiRecord> records = module.takeRecords();
            // Three calls give three redraws. A repeated equal value and a bare notification each
            // still ask for one, so the module does not compare a value against the one it held
            // before.
            ASSERT_EQ(records.size(), 3u);
            for (const GuiRecord& r : records)
                EXPECT_EQ(r.kind, GuiRecord::Redraw);
        }
        // An index equal to the pin count is one past the last pin. It fails and must record
        // nothing.
        EXPECT_EQ(module.firePinHandler(static_cast<int32_t>(d.pinTypes.size())), gmpi::MP_FAIL);
        EXPECT_TRUE(module.takeRecords().empty());
    }
}

TEST(GuiDrawing, MetersAsk110By20AndTheHatchPainterClampsTheOffer)
{
    struct Case {
        gmpi::MpSize offered;
        gmpi::MpSize meter;
        gmpi::MpSize hatches;
    };
    // Each case lists the offer, the meter's answer and the hatch painter's answer. A 500 x 500
    // offer becomes 100 x 100 and a 0 x 60 offer becomes 15 x 60, which is consistent with
    // clamping each side into 15..100. The meters answer 110 x 20 whatever they are offered.
    const Case cases[] = {
        {{15, 15}, {110, 20}, {15, 15}},
        {{500, 500}, {110, 20}, {100, 100}},
        {{0, 60}, {110, 20}, {15, 60}},
    };
    for (const Drawer& d : drawers) {
        SCOPED_TRACE(utf8(d.id));
        const bool isHatches = std::u16string(d.id) == u"VX-Hatches-SDK3";
        GuiModule module(guiFile(), d.id);
        auto face = vxhost::drawingFace(module);
        ASSERT_TRUE(face);
        for (const Case& c : cases) {
            // Starts at -1, so a measureSize call that leaves the output unset cannot pass.
            gmpi::MpSize desired{-1, -1};
            EXPECT_EQ(face->measureSize(c.offered, &desired), gmpi::MP_OK);
            const gmpi::MpSize expected = isHatches ? c.hatches : c.meter;
            EXPECT_EQ(desired.width, expected.width) << c.offered.width;
            EXPECT_EQ(desired.height, expected.height) << c.offered.height;
        }
        // Placing only has to be accepted here; nothing is painted in this test.
        EXPECT_EQ(face->placeIn(gmpi::MpRect{0, 10, 0, 10}), gmpi::MP_OK);
    }
}

} // namespace
