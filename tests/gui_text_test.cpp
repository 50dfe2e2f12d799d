// Text append, capitalise and substring modules of VX-GUI-SDK3, driven
// through the test host. Texts are UTF-16 units.
#include "gui_scenario.h"

#include <gtest/gtest.h>

namespace {

using namespace vxtest;
using vxhost::GuiModule;

// Module IDs that each test creates from the GUI module file.
const char16_t* const textAppend = u"VX-Text-AppendSDK3";
const char16_t* const capitalise = u"VX-Text-CapitalSDK3";
const char16_t* const substring = u"VX-Text-SubstrSDK3";

// Short builders for pin bytes: t makes text, i makes int32 and b makes one bool byte.
Bytes t(const std::u16string& text) { return textBytes(text); }
Bytes i(int32_t v) { return intBytes(v); }
Bytes b(uint8_t v) { return Bytes{v}; }

// Each module's pins must be numbered from 0 with these data types, and creating a module must
// send nothing.
TEST(GuiTextFrame, Layouts)
{
    const std::pair<const char16_t*, std::vector<int32_t>> layouts[] = {
        {textAppend, {1, 1}},
        {capitalise, {1, 4, 1}},
        {substring, {1, 8, 8, 1, 8}},
    };
    for (const auto& [id, types] : layouts) {
        GuiModule m(guiFile(), id);
        ASSERT_EQ(m.pins().size(), types.size());
        for (size_t k = 0; k < types.size(); ++k) {
            EXPECT_EQ(m.pins()[k].index, static_cast<int32_t>(k));
            EXPECT_EQ(m.pins()[k].dataType, types[k]);
        }
        EXPECT_TRUE(m.host().records.empty());
    }
}

class GuiText : public ::testing::TestWithParam<Scenario> {};

// Each scenario holds a name, a module ID, steps run first, the steps under test and the sends
// expected from those steps only, as pairs of pin and bytes.
TEST_P(GuiText, SendsInOrder) { runScenario(guiFile(), GetParam()); }

// Pin 0 is pin 1 followed by each part pin with one space either side. "A" with part "B" gives "A
// B ". With 2 and 3 empty, a store into 4 gives "A" + 2 × 2 spaces + " X ", which is "A     X ".
const std::vector<Scenario> appendScenarios = {
    // Every part is enclosed by one space on each side; a store into a part
    // pin creates it and joins at once.
    {"StoreCreatesPartAndJoins", textAppend, {set(1, t(u"A"))}, {store(2, t(u"B"))}, {{0, t(u"A B ")}}},
    {"PartsStandTwoSpacesApart", textAppend, {set(1, t(u"A")), store(2, t(u"B"))}, {store(3, t(u"C"))}, {{0, t(u"A B  C ")}}},
    {"StoreBeyondCreatesEmptyPartsBetween", textAppend, {set(1, t(u"A"))}, {store(4, t(u"X"))}, {{0, t(u"A     X ")}}},
    // The host's notification of a part pin does nothing more.
    {"NotifyingAPartDoesNothing", textAppend, {set(1, t(u"A")), store(2, t(u"B"))}, {notify(2)}, {}},
    {"StoreOfAnUnchangedPartJoinsAgain", textAppend, {set(1, t(u"A")), store(2, t(u"B")), store(0, t(u"Q"))}, {store(2, t(u"B"))},
        {{0, t(u"A B ")}}},
    {"FirstPartChangeRejoins", textAppend, {store(2, t(u"B"))}, {set(1, t(u"Z"))}, {{0, t(u"Z B ")}}},
    {"WithoutPartsJoinCopiesFirstPart", textAppend, {}, {set(1, t(u"hello"))}, {{0, t(u"hello")}}},
    // Pin 1 follows an edited pin 0 up to its first space; nothing else does.
    {"SplitAtFirstSpace", textAppend, {store(2, t(u"B"))}, {set(0, t(u"hello world"))}, {{1, t(u"hello")}}},
    {"SplitLeadingSpace", textAppend, {set(1, t(u"q"))}, {set(0, t(u" x"))}, {{1, t(u"")}}},
    {"SplitWithoutSpace", textAppend, {}, {set(0, t(u"abc"))}, {{1, t(u"abc")}}},
    // Only U+0020 cuts: a tab or a no-break space does not.
    {"SplitOnlyAtSpace", textAppend, {}, {set(0, t(u"a\tb\u00a0c d"))}, {{1, t(u"a\tb\u00a0c")}}},
    {"StartUpJoinsThenSplits", textAppend, {store(1, t(u"a b"))}, {startUp()}, {{0, t(u"a b")}, {1, t(u"a")}}},
    {"StartUpOnEmptyPins", textAppend, {}, {startUp()}, {}},
    {"StoreIntoFirstPartWaitsForNotification", textAppend, {}, {store(1, t(u"A")), notify(1)}, {{0, t(u"A")}}},
    {"NegativeIndexAnswersMinusOne", textAppend, {set(1, t(u"A"))}, {store(-1, t(u"B"), -1), notify(-1, -1)}, {}},
    {"NotifyBeyondTheLastPartAnswersMinusOne", textAppend, {store(3, t(u"B"))}, {notify(4, -1), notify(3)}, {}},
};

const std::vector<Scenario> capitaliseScenarios = {
    {"UpperCasesAToZ", capitalise, {set(1, b(1))}, {set(0, t(u"abc xyZ"))}, {{2, t(u"ABC XYZ")}}},
    {"OtherUnitsPassUnchanged", capitalise, {set(1, b(1))}, {set(0, t(u"\u00e9\u00df`{@[\u0101\u03b1\U0001F600m"))},
        {{2, t(u"\u00e9\u00df`{@[\u0101\u03b1\U0001F600M")}}},
    {"FalsePassesUnchanged", capitalise, {}, {set(0, t(u"abc"))}, {{2, t(u"abc")}}},
    {"AnyNonZeroByteIsTrue", capitalise, {set(0, t(u"abc"))}, {set(1, b(2))}, {{2, t(u"ABC")}}},
    {"SwitchingBackToFalse", capitalise, {set(1, b(1)), set(0, t(u"ab"))}, {set(1, b(0))}, {{2, t(u"ab")}}},
    {"EmptySourceGivesEmptyText", capitalise, {set(1, b(1)), set(0, t(u"ab"))}, {set(0, t(u""))}, {{2, t(u"")}}},
    {"UnchangedResultNotSentAgain", capitalise, {set(1, b(1)), set(0, t(u"ab"))}, {notify(0), set(0, t(u"aB"))}, {}},
};

// A function rather than a table, so that on() can put the "Hello" source ahead of each case's own
// steps. Inputs are pin 0 text, pin 1 start and pin 2 count. Outputs are pin 3 substring and pin 4
// length.
std::vector<Scenario> substringScenarios()
{
    const std::vector<Step> hello = {set(0, t(u"Hello"))};
    auto on = [&](std::vector<Step> steps) {
        std::vector<Step> all = hello;
        all.insert(all.end(), steps.begin(), steps.end());
        return all;
    };
    return {
        // The length is sent before the substring.
        {"LengthBeforeSubstring", substring, {set(1, i(1)), set(2, i(3))}, {set(0, t(u"Hello"))}, {{4, i(5)}, {3, t(u"ell")}}},
        {"StartOneCountThree", substring, hello, {set(1, i(1)), set(2, i(3))}, {{3, t(u"ell")}}},
        {"NegativeStartMovesToZero", substring, on({set(2, i(3))}), {set(1, i(-2))}, {}},
        {"StartMinus2Count3", substring, on({set(1, i(1)), set(2, i(3))}), {set(1, i(-2))}, {{3, t(u"Hel")}}},
        {"StartBeyondTheEnd", substring, on({set(2, i(3))}), {set(1, i(9))}, {{3, t(u"")}}},
        {"StartAtTheEnd", substring, on({set(2, i(3))}), {set(1, i(5))}, {{3, t(u"")}}},
        {"NegativeCountTakesTheRest", substring, on({set(1, i(1))}), {set(2, i(-1))}, {{3, t(u"ello")}}},
        {"CountBeyondTheEndIsCut", substring, on({set(1, i(3))}), {set(2, i(100))}, {{3, t(u"lo")}}},
        {"CountZeroGivesEmptyText", substring, on({set(2, i(2))}), {set(2, i(0))}, {{3, t(u"")}}},
        {"MostNegativeAndPositive", substring, on({set(2, i(2))}), {set(1, i(INT32_MIN)), set(2, i(INT32_MAX))},
            {{3, t(u"Hello")}}},
        // Units, not characters: a surrogate pair counts as two.
        {"CountsUtf16Units", substring, {set(1, i(1)), set(2, i(2))}, {set(0, t(u"a\U0001F600b"))},
            {{4, i(4)}, {3, t(u"\U0001F600")}}},
        {"EmptySource", substring, on({set(1, i(1)), set(2, i(2))}), {set(0, t(u""))}, {{4, i(0)}, {3, t(u"")}}},
        {"EmptySourceAtStart", substring, {}, {set(0, t(u"")), notify(1)}, {}},
        // Pins 1 and 2 are never rewritten; a host value on an output stays
        // until the next run.
        {"HostWrittenOutputsReplacedOnNextRun", substring, on({set(1, i(1)), set(2, i(1))}),
            {set(3, t(u"zz")), set(4, i(9)), notify(2)}, {{4, i(5)}, {3, t(u"e")}}},
    };
}


// Each scenario list runs as its own instantiation, with each test named by CaseName.
INSTANTIATE_TEST_SUITE_P(Append, GuiText, ::testing::ValuesIn(appendScenarios), vxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Capitalise, GuiText, ::testing::ValuesIn(capitaliseScenarios), vxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Substring, GuiText, ::testing::ValuesIn(substringScenarios()), vxtest::CaseName());

// ---- Part pins of text append ------------------------------------------------------

TEST(GuiTextAppend, PartPinsGrowToTheIndexAndStay)
{
    // Pin 1 is empty, so pins 2 to 4 add 2 spaces each and " E " follows: 7 spaces, then "E ".
    GuiModule m(guiFile(), textAppend);
    EXPECT_EQ(m.storeText(5, u"E"), gmpi::MP_OK);
    const auto& pins = m.refreshPins();
    ASSERT_EQ(pins.size(), 6u);
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(pins[k].index, k);
        EXPECT_EQ(pins[k].dataType, gmpi::MP_TEXT);
    }
    // A lower index creates nothing more and fills a pin that exists.
    EXPECT_EQ(m.storeText(3, u"C"), gmpi::MP_OK);
    EXPECT_EQ(m.refreshPins().size(), 6u);
    EXPECT_EQ(takeSent(m), (SentList{{0, t(u"       E ")}, {0, t(u"   C    E ")}}));
}

TEST(GuiTextAppend, IndexBoundSharedWithTheGrowingGates)
{
    GuiModule m(guiFile(), textAppend);
    // Beyond the bound: -1, and nothing is created, stored or joined.
    EXPECT_EQ(m.storeText(1025, u"X"), gmpi::MP_FAIL);
    EXPECT_EQ(m.storeText(INT32_MAX, u"X"), gmpi::MP_FAIL);
    EXPECT_EQ(m.refreshPins().size(), 2u);
    EXPECT_TRUE(m.host().records.empty());
    // Up to the bound pins are created.
    m.setText(1, u"A");
    // Drops the send caused by setText, so only the join after the store is checked.
    m.takeRecords();
    EXPECT_EQ(m.storeText(1024, u"X"), gmpi::MP_OK);
    EXPECT_EQ(m.refreshPins().size(), 1025u);
    EXPECT_EQ(m.refreshPins().back().index, 1024);
    const SentList sent = takeSent(m);
    ASSERT_EQ(sent.size(), 1u);
    // Parts 2 to 1023 are 1022 empty pins of 2 spaces each. With the leading space of " X ", that
    // is 2 × 1022 + 1 spaces between "A" and "X ".
    EXPECT_EQ(sent[0].bytes, t(u"A" + std::u16string(2 * 1022 + 1, u' ') + u"X "));
    EXPECT_EQ(m.storeText(1025, u"Y"), gmpi::MP_FAIL);
    EXPECT_EQ(m.firePinHandler(1025), gmpi::MP_FAIL);
    EXPECT_EQ(m.refreshPins().size(), 1025u);
    EXPECT_TRUE(m.host().records.empty());
}

} // namespace
