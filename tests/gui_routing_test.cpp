// Redirects, switches and fixed values of VX-GUI-SDK3, driven through the
// test host as a host drives them: store a value, then notify the pin.
#include "gui_host.h"
#include "gui_scenario.h"
#include "module_file.h"

#include <gtest/gtest.h>
#include "test_support.h"

#include <cmath>
#include <limits>
#include <map>

using vxhost::GuiModule;

namespace {

using vxtest::guiFile;

using vxtest::Bytes;
using vxtest::floatBytes;
using vxtest::intBytes;
using vxtest::SentList;
using vxtest::takeSent;
using vxtest::textBytes;

// ---- Frame: registration, creation, layouts --------------------------------

struct Layout {
    const char16_t* id;
    std::vector<int32_t> types;
};

// Each routing module with the data type of its pins in index order; the frame tests below run
// over all of them.
const Layout routingModules[] = {
    {u"VX-Blob-RedirSDK3", {10, 10, 10, 10}},
    {u"VX-Blob-SwitchSDK3", {10, 10, 4, 10}},
    {u"VX-Bool-RedirSDK3", {4, 4, 4, 4}},
    {u"VX-Bool-SwitchSDK3", {4, 4, 4, 4}},
    {u"VX-Fixed-Bool-SDK3", {4, 4}},
    {u"VX-Fixed-Float-SDK3", {6, 6}},
    {u"VX-Fixed-Int-SDK3", {8, 8}},
    {u"VX-Float-RedirSDK3", {6, 6, 6, 6}},
    {u"VX-Float-SwitchSDK3", {1, 1, 4, 1}},
    {u"VX-Int-RedirSDK3", {8, 8, 8, 8}},
    {u"VX-Int-SwitchSDK3", {8, 8, 4, 8}},
    {u"VX-Text-SwitchSDK3", {1, 1, 4, 1}},
    {u"VX-Text-RedirSDK3", {1, 1, 1, 1}},
};

// Every listed module must appear in the file's registration with subtype 1, and pins with indexes
// 0 upward, the listed types and direction MP_DIR_NONE.
TEST(GuiRoutingFrame, RegisteredUnderSubtypeOneWithTheirLayouts)
{
    // Keyed by id so lookup does not depend on registration order; a repeated id would keep its
    // last entry.
    std::map<std::u16string, vxhost::ModuleEntry> registered;
    for (const auto& entry : guiFile().modules())
        registered[entry.id] = entry;
    for (const Layout& layout : routingModules) {
        // Narrows each UTF-16 unit to a char for the trace, which is enough for these ASCII ids.
        SCOPED_TRACE(std::string(layout.id, layout.id + std::char_traits<char16_t>::length(layout.id)));
        auto it = registered.find(layout.id);
        ASSERT_NE(it, registered.end());
        EXPECT_EQ(it->second.subtype, 1);
        ASSERT_EQ(it->second.pins.size(), layout.types.size());
        for (size_t i = 0; i < layout.types.size(); ++i) {
            EXPECT_EQ(it->second.pins[i].index, static_cast<int32_t>(i));
            EXPECT_EQ(it->second.pins[i].dataType, layout.types[i]);
            EXPECT_EQ(it->second.pins[i].direction, gmpi::MP_DIR_NONE);
        }
    }
}

// Creating a module and starting it up must send nothing.
TEST(GuiRoutingFrame, CreationAndStartUpSendNothing)
{
    for (const Layout& layout : routingModules) {
        GuiModule m(guiFile(), layout.id);
        EXPECT_EQ(m.subtype(), 1);
        EXPECT_EQ(m.startUp(), gmpi::MP_OK);
        EXPECT_TRUE(m.host().records.empty());
    }
}

// Of the subtypes tried, only GUI creates the module; without the GUI host interface creation
// fails rather than being unsupported, and an unknown id is unsupported.
TEST(GuiRoutingFrame, CreationUnderAnotherSubtypeOrWithoutIGuiHostFails)
{
    for (const Layout& layout : routingModules) {
        EXPECT_EQ(GuiModule::creationResult(guiFile(), layout.id, gmpi::MP_SUB_TYPE_AUDIO), gmpi::MP_NOSUPPORT);
        EXPECT_EQ(GuiModule::creationResult(guiFile(), layout.id, gmpi::MP_SUB_TYPE_GUI2), gmpi::MP_NOSUPPORT);
        EXPECT_EQ(GuiModule::creationResult(guiFile(), layout.id, gmpi::MP_SUB_TYPE_GUI), gmpi::MP_OK);
        // Host interfaces offered at creation, here with the GUI host left out.
        vxhost::GuiHostFaces withoutGuiHost;
        withoutGuiHost.guiHost = false;
        EXPECT_EQ(GuiModule::creationResult(guiFile(), layout.id, gmpi::MP_SUB_TYPE_GUI, withoutGuiHost), gmpi::MP_FAIL);
    }
    EXPECT_EQ(GuiModule::creationResult(guiFile(), u"VX-Nothing-SDK3", gmpi::MP_SUB_TYPE_GUI), gmpi::MP_NOSUPPORT);
}

// An index equal to the pin count, or -1, makes both storing and notifying fail, and nothing is
// sent.
TEST(GuiRoutingFrame, IndexBeyondThePinsAnswersMinusOne)
{
    for (const Layout& layout : routingModules) {
        GuiModule m(guiFile(), layout.id);
        const int32_t beyond = static_cast<int32_t>(layout.types.size());
        EXPECT_EQ(m.storeInt(beyond, 1), gmpi::MP_FAIL);
        EXPECT_EQ(m.firePinHandler(beyond), gmpi::MP_FAIL);
        EXPECT_EQ(m.storeInt(-1, 1), gmpi::MP_FAIL);
        EXPECT_EQ(m.firePinHandler(-1), gmpi::MP_FAIL);
        EXPECT_TRUE(m.host().records.empty());
    }
}

// ---- Redirects ----------------------------------------------------------------

struct RedirectCase {
    const char16_t* id;
    Bytes v;     // a value other than the default
    Bytes w;     // another one
};

// Bool values are given as raw bytes, so 2 is a value distinct from 1.
const RedirectCase redirects[] = {
    {u"VX-Blob-RedirSDK3", {1, 2, 3}, {9}},
    {u"VX-Bool-RedirSDK3", {1}, {2}},
    {u"VX-Float-RedirSDK3", floatBytes(1.5f), floatBytes(-3.0f)},
    {u"VX-Int-RedirSDK3", intBytes(42), intBytes(-7)},
    {u"VX-Text-RedirSDK3", textBytes(u"hello"), textBytes(u"h\u00e9")},
};

// Pins 0 and 1 form one pair, 2 and 3 another; a notified pin is copied to its partner only when
// the partner holds another value, so a host that echoes the copy back ends the exchange after one
// round.
TEST(GuiRedirect, EachPairSettlesAfterOneExchangeAndStaysApartFromTheOther)
{
    for (const RedirectCase& c : redirects) {
        GuiModule m(guiFile(), c.id);
        // Pin 0 -> pin 1, sent once.
        EXPECT_EQ(m.storeBytes(0, c.v), gmpi::MP_OK);
        EXPECT_EQ(m.firePinHandler(0), gmpi::MP_OK);
        EXPECT_EQ(takeSent(m), (SentList{{1, c.v}}));
        // setBytes stores and notifies in one call, like the two steps above; pin 1 already holds
        // v, so nothing goes out.
        EXPECT_EQ(m.setBytes(0, c.v), gmpi::MP_OK);
        EXPECT_TRUE(takeSent(m).empty());
        // The host echoes the value into pin 1: pin 0 already holds it.
        m.setBytes(1, c.v);
        EXPECT_TRUE(takeSent(m).empty());
        // Pin 1 -> pin 0.
        m.setBytes(1, c.w);
        EXPECT_EQ(takeSent(m), (SentList{{0, c.w}}));
        // Second pair, both ways; the first pair is untouched.
        m.setBytes(2, c.v);
        m.setBytes(3, c.w);
        // Pin 2 goes to pin 3, then pin 3 to pin 2, in that order.
        EXPECT_EQ(takeSent(m), (SentList{{3, c.v}, {2, c.w}}));
        m.firePinHandler(0); // pin 1 still holds w from the host
        EXPECT_TRUE(takeSent(m).empty());
    }
}

// Float redirects compare as floats: NaN never equals its partner and is sent every time, while
// -0.0 and +0.0 count as equal.
TEST(GuiRedirect, FloatNanIsResentAndNegativeZeroIsNot)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GuiModule m(guiFile(), u"VX-Float-RedirSDK3");
    m.setFloat(0, nan);
    m.firePinHandler(0);
    m.setFloat(1, nan); // both hold NaN: still sent back
    // One send for the set, one for the repeated notification, and one back to pin 0.
    EXPECT_EQ(takeSent(m), (SentList{{1, floatBytes(nan)}, {1, floatBytes(nan)}, {0, floatBytes(nan)}}));

    m.setFloat(2, -0.0f); // pin 3 holds +0.0
    m.setFloat(3, 0.0f);  // pin 2 holds -0.0
    EXPECT_TRUE(takeSent(m).empty());
}

TEST(GuiRedirect, BoolBytePassesUnchanged)
{
    GuiModule m(guiFile(), u"VX-Bool-RedirSDK3");
    // The byte 2 is copied as it is, not reduced to 1.
    m.setByte(0, 2);
    m.setInt(2, 5); // a four-byte value counts as true: stored as 1
    EXPECT_EQ(takeSent(m), (SentList{{1, {2}}, {3, {1}}}));
}

// Blobs compare by length and content: an empty blob after {1, 2} is sent, a second empty one is
// not, and {1, 3, 0} differs from {1, 3} by its length.
TEST(GuiRedirect, EmptyBlobReplacingAFullOneIsSentWithCountZero)
{
    GuiModule m(guiFile(), u"VX-Blob-RedirSDK3");
    m.setBytes(0, {1, 2});
    m.setBytes(0, {});
    m.setBytes(0, {});
    m.setBytes(0, {1, 3});
    m.setBytes(0, {1, 3, 0});
    EXPECT_EQ(takeSent(m), (SentList{{1, {1, 2}}, {1, {}}, {1, {1, 3}}, {1, {1, 3, 0}}}));
}

// ---- Switches ------------------------------------------------------------------

struct SwitchCase {
    const char16_t* id;
    bool writeBack;
    Bytes a, b, x; // three distinct values, none the default
};

// The text switch does not write its output back into input A, so the write-back test skips it.
const SwitchCase switches[] = {
    {u"VX-Blob-SwitchSDK3", true, {1}, {2, 2}, {3, 3, 3}},
    {u"VX-Bool-SwitchSDK3", true, {1}, {2}, {3}},
    {u"VX-Float-SwitchSDK3", true, floatBytes(1.0f), floatBytes(2.0f), floatBytes(3.0f)},
    {u"VX-Int-SwitchSDK3", true, intBytes(1), intBytes(2), intBytes(3)},
    {u"VX-Text-SwitchSDK3", false, textBytes(u"a"), textBytes(u"bb"), textBytes(u"x")},
};

// Pin 0 is input A, 1 input B, 2 the select, 3 the output; the output follows the selected input,
// and changes to the other input send nothing.
TEST(GuiSwitch, SelectChoosesTheSource)
{
    for (const SwitchCase& c : switches) {
        SCOPED_TRACE(c.writeBack ? "with write-back" : "text switch");
        GuiModule m(guiFile(), c.id);
        m.setBytes(0, c.a);
        m.setBytes(1, c.b); // select false: A again, nothing new
        EXPECT_EQ(takeSent(m), (SentList{{3, c.a}}));
        m.setByte(2, 1);
        EXPECT_EQ(takeSent(m), (SentList{{3, c.b}}));
        m.setBytes(0, c.x); // A changes while B is selected: output stays B
        EXPECT_TRUE(takeSent(m).empty());
        m.setByte(2, 0);
        EXPECT_EQ(takeSent(m), (SentList{{3, c.x}}));
        m.setByte(2, 2); // any non-zero byte selects B
        EXPECT_EQ(takeSent(m), (SentList{{3, c.b}}));
        // Back to A, which now holds x.
        m.setInt(2, 0);
        m.setInt(2, 256); // four bytes: non-zero counts as true
        EXPECT_EQ(takeSent(m), (SentList{{3, c.x}, {3, c.b}}));
    }
}

// While B is selected, a value written to the output is copied into A, not B, and not sent back to
// the output; notifying B puts B on the output again.
TEST(GuiSwitch, OutputIsWrittenBackIntoInputA)
{
    for (const SwitchCase& c : switches) {
        if (!c.writeBack)
            continue;
        GuiModule m(guiFile(), c.id);
        m.setBytes(0, c.a);
        m.setBytes(1, c.b);
        m.setByte(2, 1);
        // Drops the sends of the setup.
        takeSent(m);
        m.setBytes(3, c.x);
        EXPECT_EQ(takeSent(m), (SentList{{0, c.x}}));
        m.firePinHandler(1); // the output goes back to B
        EXPECT_EQ(takeSent(m), (SentList{{3, c.b}}));
    }
}

// A value written to the text switch's output sends nothing, and the next notification of A puts A
// back on the output.
TEST(GuiSwitch, TextSwitchOutputGoesNowhere)
{
    GuiModule m(guiFile(), u"VX-Text-SwitchSDK3");
    m.setText(0, u"a");
    takeSent(m);
    EXPECT_EQ(m.setText(3, u"x"), gmpi::MP_OK);
    EXPECT_TRUE(takeSent(m).empty());
    // Input A is still "a": it comes back on the output.
    m.firePinHandler(0);
    EXPECT_EQ(takeSent(m), (SentList{{3, textBytes(u"a")}}));
}

// Unlike the float redirect, this switch compares bytes, in four-byte units.
TEST(GuiSwitch, FloatSwitchPassesBytesAsUnits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GuiModule m(guiFile(), u"VX-Float-SwitchSDK3");
    m.setBytes(0, floatBytes(0.0f));
    m.setBytes(0, floatBytes(-0.0f)); // other bytes: another value
    m.setBytes(0, floatBytes(nan));
    m.setBytes(0, floatBytes(nan)); // the same bytes: not sent again
    m.setBytes(0, {1, 2, 3, 4, 5}); // an odd last byte is dropped
    EXPECT_EQ(takeSent(m), (SentList{{3, floatBytes(0.0f)}, {3, floatBytes(-0.0f)}, {3, floatBytes(nan)}, {3, {1, 2, 3, 4}}}));
}

// ---- Fixed values -------------------------------------------------------------

struct FixedCase {
    const char16_t* id;
    Bytes v, w;
};

// Two distinct values per fixed module; the bool byte 2 is sent as it is.
const FixedCase fixedValues[] = {
    {u"VX-Fixed-Bool-SDK3", {2}, {1}},
    {u"VX-Fixed-Float-SDK3", floatBytes(0.25f), floatBytes(-8.0f)},
    {u"VX-Fixed-Int-SDK3", intBytes(-5), intBytes(1 << 20)},
};

// Pin 0 is copied to pin 1 only when pin 1 holds another value: after the host writes w to pin 1,
// setting pin 0 to w sends nothing, and v is sent again.
TEST(GuiFixedValue, CopiesPinZeroOneWay)
{
    for (const FixedCase& c : fixedValues) {
        GuiModule m(guiFile(), c.id);
        m.setBytes(0, c.v);
        EXPECT_EQ(takeSent(m), (SentList{{1, c.v}}));
        // The host overwrites pin 1: nothing flows back, and the value stays
        // until pin 0 brings another one.
        EXPECT_EQ(m.setBytes(1, c.w), gmpi::MP_OK);
        EXPECT_TRUE(takeSent(m).empty());
        m.setBytes(0, c.w);
        EXPECT_TRUE(takeSent(m).empty());
        m.setBytes(0, c.v);
        EXPECT_EQ(takeSent(m), (SentList{{1, c.v}}));
    }
}

// Fixed floats compare as floats: -0.0 equals the +0.0 that pin 1 holds, so nothing is sent, while
// NaN is sent on the set and again on the notification.
TEST(GuiFixedValue, FloatNanResentNegativeZeroKept)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GuiModule m(guiFile(), u"VX-Fixed-Float-SDK3");
    m.setFloat(0, -0.0f);
    EXPECT_TRUE(takeSent(m).empty());
    m.setFloat(0, nan);
    m.firePinHandler(0);
    EXPECT_EQ(takeSent(m), (SentList{{1, floatBytes(nan)}, {1, floatBytes(nan)}}));
}

} // namespace
