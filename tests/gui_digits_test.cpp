// Seven-segment decoder and digit splitter of VX-GUI-SDK3, driven through
// the test host.
#include "gui_scenario.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace vxtest;
using vxhost::GuiModule;

// Both modules take an int on pin 0 and write results to pins 1 to 7.
const char16_t* const sevenSegment = u"VX-7SegmentSDK3";
const char16_t* const splitter = u"VX-Int2DigitsSDK3";

// Short helpers that turn a value into the byte payload used both by set steps and by expected
// sends.
Bytes f(float v) { return floatBytes(v); }
Bytes i(int32_t v) { return intBytes(v); }

TEST(GuiDigitsFrame, LayoutsAndNothingSentAtStart)
{
    // Each module is paired with the data type of its seven output pins: float segments for the
    // decoder, int digits for the splitter.
    const std::pair<const char16_t*, int32_t> modules[] = {{sevenSegment, gmpi::MP_FLOAT}, {splitter, gmpi::MP_INT}};
    for (const auto& [id, outputType] : modules) {
        GuiModule m(guiFile(), id);
        ASSERT_EQ(m.pins().size(), 8u);
        EXPECT_EQ(m.pins()[0].dataType, gmpi::MP_INT);
        for (int32_t k = 1; k < 8; ++k) {
            EXPECT_EQ(m.pins()[k].index, k);
            EXPECT_EQ(m.pins()[k].dataType, outputType);
        }
        // Start-up succeeds but writes nothing, so any later send comes only from a new input
        // value.
        EXPECT_EQ(m.startUp(), gmpi::MP_OK);
        EXPECT_TRUE(m.host().records.empty());
    }
}

// Segments a to g (pins 1 to 7) of each digit.
const float segments[10][7] = {
    {1, 1, 1, 1, 1, 1, 0}, {0, 1, 1, 0, 0, 0, 0}, {1, 1, 0, 1, 1, 0, 1}, {1, 1, 1, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 1, 1},
    {1, 0, 1, 1, 0, 1, 1}, {1, 0, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 1, 0}, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 0, 1, 1},
};

// Fresh module per digit. For example, digit 1 must send 0, 1, 1, 0, 0, 0, 0 to pins 1 to 7, in
// that order.
TEST(GuiSevenSegment, EveryDigitWritesItsPatternInPinOrder)
{
    for (int32_t digit = 0; digit < 10; ++digit) {
        SCOPED_TRACE(digit);
        GuiModule m(guiFile(), sevenSegment);
        // Values the decoder never writes, so that every segment is sent.
        for (int32_t pin = 1; pin <= 7; ++pin)
            m.setFloat(pin, 0.5f);
        // Host-side sets record nothing, so the records taken after the digit hold only the
        // decoder's own writes.
        EXPECT_TRUE(m.takeRecords().empty());
        m.setInt(0, digit);
        SentList expected;
        for (int32_t k = 0; k < 7; ++k)
            expected.push_back({k + 1, f(segments[digit][k])});
        EXPECT_EQ(takeSent(m), expected);
    }
}

class GuiDigits : public ::testing::TestWithParam<Scenario> {};

// Each Scenario holds a name, a module id, setup steps, the steps under test and the sends those
// steps must produce; runScenario compares them in order.
TEST_P(GuiDigits, SendsInOrder) { runScenario(guiFile(), GetParam()); }

// The decoder writes only segments whose pin value differs from the new pattern. For example, 0 to
// 8 differs only in g, giving one send on pin 7, and 8 to 1 darkens a, d, e, f and g. A repeated
// digit sends nothing. Digits outside 0 to 9 write nothing and leave the last pattern in place.
// Digit 7 after a host set of 0.5 on pins 2 and 3 resends those pins, because 0.5 is not lit.
std::vector<Scenario> sevenSegmentScenarios()
{
    const float lit = 1.0f, dark = 0.0f;
    return {
        // Pin 7 already holds 0.0.
        {"FirstZero", sevenSegment, {}, {set(0, i(0))},
            {{1, f(lit)}, {2, f(lit)}, {3, f(lit)}, {4, f(lit)}, {5, f(lit)}, {6, f(lit)}}},
        {"ZeroToEight", sevenSegment, {set(0, i(0))}, {set(0, i(8))}, {{7, f(lit)}}},
        {"EightToOne", sevenSegment, {set(0, i(8))}, {set(0, i(1))},
            {{1, f(dark)}, {4, f(dark)}, {5, f(dark)}, {6, f(dark)}, {7, f(dark)}}},
        {"SameDigitAgain", sevenSegment, {set(0, i(3))}, {set(0, i(3)), notify(0)}, {}},
        {"OutOfRangeDigitsKeepThePattern", sevenSegment, {set(0, i(4))},
            {set(0, i(10)), set(0, i(-1)), set(0, i(std::numeric_limits<int32_t>::max())), set(0, i(INT32_MIN))}, {}},
        {"OutOfRangeFirstDigitWritesNothing", sevenSegment, {}, {set(0, i(10)), set(0, i(-1))}, {}},
        // A host value in a segment pin stays until the next digit.
        {"HostSegmentValueReplacedByNextDigit", sevenSegment, {set(0, i(1))}, {set(2, f(0.5f)), set(3, f(0.5f)), set(0, i(7))},
            {{1, f(lit)}, {2, f(lit)}, {3, f(lit)}, {6, f(lit)}}},
    };
}

// The seven digit pins as sent after every pin held a value the splitter
// never writes.
std::vector<Step> fillDigitPins()
{
    // Setup that puts 99 on pins 1 to 7, so every digit the splitter computes differs from the
    // held value and is sent.
    std::vector<Step> steps;
    for (int32_t pin = 1; pin <= 7; ++pin)
        steps.push_back(set(pin, i(99)));
    return steps;
}

// The k-th digit goes to pin k+1; for example {0, 0, 0, 0, 0, 0, 7} expects a 7 on pin 7.
SentList digitsSent(std::vector<int32_t> digits)
{
    SentList sent;
    for (size_t k = 0; k < digits.size(); ++k)
        sent.push_back({static_cast<int32_t>(k) + 1, i(digits[k])});
    return sent;
}

// The splitter writes the seven lowest decimal digits, most significant on pin 1. 12345678 drops
// its 1 and gives 2 to 8. A negative number gives negated digits: INT32_MIN, -2147483648, yields
// -7, -4, -8, -3, -6, -4, -8. From fresh pins only non-zero digits are sent. 10000000 to 0 sends
// nothing, because its low seven digits were already 0. After host writes to pins 7 and 6, a new
// notification resends 0 on pin 6 and 5 on pin 7, in pin order.
std::vector<Scenario> splitterScenarios()
{
    return {
        {"Seven", splitter, fillDigitPins(), {set(0, i(7))}, digitsSent({0, 0, 0, 0, 0, 0, 7})},
        {"TenMillionsDigitDropped", splitter, fillDigitPins(), {set(0, i(12345678))}, digitsSent({2, 3, 4, 5, 6, 7, 8})},
        {"SevenNines", splitter, fillDigitPins(), {set(0, i(9999999))}, digitsSent({9, 9, 9, 9, 9, 9, 9})},
        {"NegativeGivesNegatedDigits", splitter, fillDigitPins(), {set(0, i(-1234))}, digitsSent({0, 0, 0, -1, -2, -3, -4})},
        {"MostNegative", splitter, fillDigitPins(), {set(0, i(INT32_MIN))}, digitsSent({-7, -4, -8, -3, -6, -4, -8})},
        {"MostPositive", splitter, fillDigitPins(), {set(0, i(INT32_MAX))}, digitsSent({7, 4, 8, 3, 6, 4, 7})},
        {"FirstNumberSendsOnlyNonZeroDigits", splitter, {}, {set(0, i(1020304))}, {{1, i(1)}, {3, i(2)}, {5, i(3)}, {7, i(4)}}},
        {"SeventeenToEighteen", splitter, {set(0, i(17))}, {set(0, i(18))}, {{7, i(8)}}},
        {"TenMillionToZero", splitter, {set(0, i(10000000))}, {set(0, i(0))}, {}},
        {"HostDigitReplacedOnNextRun", splitter, {set(0, i(5))}, {set(7, i(1)), set(6, i(1)), notify(0)}, {{6, i(0)}, {7, i(5)}}},
    };
}


// Both scenario lists share one fixture. CaseName gives each instance its test name.
INSTANTIATE_TEST_SUITE_P(SevenSegment, GuiDigits, ::testing::ValuesIn(sevenSegmentScenarios()), vxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Splitter, GuiDigits, ::testing::ValuesIn(splitterScenarios()), vxtest::CaseName());

} // namespace
