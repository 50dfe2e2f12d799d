// Float and int limits, rescale, volts to decibels, 3D distance,
// cartesian/polar and maths modules of VX-GUI-SDK3, driven through the test
// host: store a value, notify the pin, compare what the module sends.
#include "gui_scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vxtest;
using vxhost::GuiModule;

// Expectations in the tables compare sent bytes, so this NaN matches only when the module passes
// the same bit pattern through; NaN results the module computes itself are checked with isnan in
// the last section instead.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Shorthand for the byte encodings of float and int pin values, keeping each scenario row on one
// line.
Bytes f(float v) { return floatBytes(v); }
Bytes i(int32_t v) { return intBytes(v); }

// A runtime library result, computed when the test runs (the compiler could
// otherwise fold it with results of its own).
template <class F>
float atRunTime(F fn, float a)
{
    // Reading the argument through a volatile forces fn to run when the test runs, so the expected
    // value comes from the runtime library rather than a constant the compiler may round
    // differently.
    volatile float v = a;
    return fn(v);
}
// Expected decibels for a level against a reference, 20 times log10 of their ratio; a level of 1
// against the floored reference 1e-6 gives about 120, as the last test checks.
float voltsToDecibels(float level, float reference)
{
    // Both inputs are volatile so the division and log10f happen at run time and are not folded.
    volatile float v = level, r = reference;
    return log10f(v / r) * 20.0f;
}
// Expected volts for a decibel value: 10 to the power of decibels over 20, times the reference; 20
// dB with reference 0.5 gives 10 times 0.5, the 5 expected in TwentyDecibels.
float decibelsToVolts(float decibels, float reference)
{
    volatile float d = decibels;
    return powf(10.0f, d / 20.0f) * reference;
}
// Expected angle in degrees from atan2f, scaled by 180 before dividing by the single-precision pi,
// so the rounding follows that order; y 4 with x 0 gives a quarter turn near 90.
float degreesOf(float y, float x)
{
    volatile float vy = y, vx = x;
    return (atan2f(vy, vx) * 180.0f) / 3.14159274f;
}

// Module identifiers handed to GuiModule; the start-up test compares layout ids to these with ==,
// which compares pointers, so the tables must use these constants and not equal literals.
const char16_t* const floatLimit = u"VX-Float-LimitSDK3";
const char16_t* const intLimit = u"VX-Int-LimitSDK3";
const char16_t* const rescale = u"VX-RescaleSDK3";
const char16_t* const volts2dB = u"VX-Volts2dBSDK3";
const char16_t* const distance3d = u"VX-3DdistanceSDK3";
const char16_t* const cart2polar = u"VX-Cart2PolarSDK3";
const char16_t* const maths = u"VX-MathSDK3";

// ---- Layouts -------------------------------------------------------------------

struct Layout {
    const char16_t* id;
    // Expected data type of each pin, in pin index order.
    std::vector<int32_t> types;
};

// For each module: the GUI subtype, one pin per expected type with indexes 0, 1, 2 and so on,
// nothing recorded on creation, any list text written by the first start-up only, and nothing by a
// second.
TEST(GuiNumericFrame, LayoutsAndStartUp)
{
    const Layout layouts[] = {
        {floatLimit, {6, 6, 6, 6}},
        {intLimit, {8, 8, 8, 8}},
        {rescale, {6, 6, 6, 6, 6, 6}},
        {volts2dB, {6, 6, 6}},
        {distance3d, {6, 6, 6, 6}},
        {cart2polar, {8, 1, 6, 6, 6, 6}},
        {maths, {8, 1, 6, 6}},
    };
    for (const Layout& layout : layouts) {
        GuiModule m(guiFile(), layout.id);
        EXPECT_EQ(m.subtype(), gmpi::MP_SUB_TYPE_GUI);
        // Assert rather than expect, so the loop below never reads past the pins the module
        // reports.
        ASSERT_EQ(m.pins().size(), layout.types.size());
        for (size_t k = 0; k < layout.types.size(); ++k) {
            EXPECT_EQ(m.pins()[k].index, static_cast<int32_t>(k));
            EXPECT_EQ(m.pins()[k].dataType, layout.types[k]);
        }
        // Creating the module alone must not send anything to the host.
        EXPECT_TRUE(m.host().records.empty());
        EXPECT_EQ(m.startUp(), gmpi::MP_OK);
        // Only the two list texts are written at start-up, exactly so.
        SentList expected;
        // Only cart2polar and maths write a list text; every other module expects an empty list.
        if (layout.id == cart2polar)
            expected = {{1, textBytes(u"180,360")}};
        if (layout.id == maths)
            expected = {{1, textBytes(u"Sin, Cos, aTan, Tan, Tanh, Exp, Log, Log10")}};
        EXPECT_EQ(takeSent(m), expected);
        // A repeated start-up must send nothing, the list text included.
        EXPECT_EQ(m.startUp(), gmpi::MP_OK);
        EXPECT_TRUE(takeSent(m).empty());
    }
}

// ---- Sequences ------------------------------------------------------------------

class GuiNumeric : public ::testing::TestWithParam<Scenario> {};

// Each row names a case, the module, steps run first, the steps under test and the sends expected
// from those steps alone, in order; runScenario plays them against the module from guiFile.
TEST_P(GuiNumeric, SendsInOrder) { runScenario(guiFile(), GetParam()); }

// Limit modules: pin 0 is the value, 1 the upper limit, 2 the lower, 3 the limited value. A value
// out of range is written back to pin 0 before pin 3 is sent; with lower 5 above upper 3, the
// value 10 is clamped to 3, then to 5, so both writes reach pin 0 and the lower limit wins.
// Writing pin 3 clamps it first and copies the result to pin 0. New limits alone send nothing
// until pin 0 is notified.
std::vector<Scenario> limitScenarios()
{
    // Upper limit 1, lower limit 0.
    const std::vector<Step> floatUnitRange = {set(1, f(1.0f)), set(2, f(0.0f))};
    return {
        {"FloatAboveUpperClampsValueThenLimited", floatLimit, floatUnitRange, {set(0, f(1.5f))}, {{0, f(1.0f)}, {3, f(1.0f)}}},
        {"FloatInsideSendsLimitedOnly", floatLimit, floatUnitRange, {set(0, f(0.5f))}, {{3, f(0.5f)}}},
        {"FloatBelowLower", floatLimit, floatUnitRange, {set(0, f(-7.0f))}, {{0, f(0.0f)}}},
        {"FloatNanValuePassesOnEveryRun", floatLimit, floatUnitRange, {set(0, f(nan)), notify(0)}, {{3, f(nan)}, {3, f(nan)}}},
        {"FloatNanLimitsClampNothing", floatLimit, {set(1, f(nan)), set(2, f(nan))}, {set(0, f(7.0f))}, {{3, f(7.0f)}}},
        {"FloatLowerAboveUpperFromAbove", floatLimit, {set(1, f(3.0f)), set(2, f(5.0f))}, {set(0, f(10.0f))},
            {{0, f(3.0f)}, {0, f(5.0f)}, {3, f(5.0f)}}},
        {"FloatLowerAboveUpperFromBelow", floatLimit, {set(1, f(3.0f)), set(2, f(5.0f))}, {set(0, f(2.0f))}, {{0, f(5.0f)}, {3, f(5.0f)}}},
        {"FloatLimitedAboveUpperClampsItselfThenValue", floatLimit, floatUnitRange, {set(3, f(2.0f))}, {{3, f(1.0f)}, {0, f(1.0f)}}},
        {"FloatLimitedBelowLower", floatLimit, {set(1, f(1.0f)), set(2, f(0.25f))}, {set(3, f(-2.0f))}, {{3, f(0.25f)}, {0, f(0.25f)}}},
        {"FloatLimitedInsideCopiedToValue", floatLimit, floatUnitRange, {set(3, f(0.75f))}, {{0, f(0.75f)}}},
        {"FloatNewLimitWaitsForTheValue", floatLimit, {set(1, f(10.0f)), set(0, f(5.0f))}, {set(1, f(2.0f)), set(2, f(-1.0f))}, {}},
        {"FloatNewLimitTakesEffectOnNotification", floatLimit, {set(1, f(10.0f)), set(0, f(5.0f))}, {set(1, f(2.0f)), notify(0)},
            {{0, f(2.0f)}, {3, f(2.0f)}}},
        {"IntMostNegativeRaisedToLower", intLimit, {set(1, i(0)), set(2, i(-5))}, {set(0, i(INT32_MIN))}, {{0, i(-5)}, {3, i(-5)}}},
        // The limited value already holds 0.
        {"IntAboveUpper", intLimit, {set(1, i(0)), set(2, i(-5))}, {set(0, i(7))}, {{0, i(0)}}},
        {"IntNegativeInsideIsSigned", intLimit, {set(1, i(100)), set(2, i(-10))}, {set(0, i(-1))}, {{3, i(-1)}}},
        {"IntLowerAboveUpperFromAbove", intLimit, {set(1, i(3)), set(2, i(5))}, {set(0, i(10))}, {{0, i(3)}, {0, i(5)}, {3, i(5)}}},
        {"IntLowerAboveUpperFromBelow", intLimit, {set(1, i(3)), set(2, i(5))}, {set(0, i(2))}, {{0, i(5)}, {3, i(5)}}},
        {"IntLimitedAboveUpper", intLimit, {set(1, i(1))}, {set(3, i(9))}, {{3, i(1)}, {0, i(1)}}},
        {"IntNewLimitWaitsForTheValue", intLimit, {set(1, i(10)), set(0, i(5))}, {set(1, i(2))}, {}},
    };
}

// Rescale: pin 0 is the input, pins 1 and 2 the input range, 3 and 4 the output range, 5 the
// result, mapped linearly; input 3 in 2 to 4 onto 10 to 20 gives 15, then an upper output of 30
// gives 20, then a lower input of 3 gives 10. Writing pin 5 runs nothing, and a result equal to
// what pin 5 holds is not sent.
std::vector<Scenario> rescaleScenarios()
{
    // Input 0 to 10 onto 100 to 200: input 5 gives 150 and input 10 gives 200.
    const std::vector<Step> range0to10onto100to200 = {set(1, f(0.0f)), set(2, f(10.0f)), set(3, f(100.0f)), set(4, f(200.0f))};
    const std::vector<Step> range2to4onto10to20 = {set(1, f(2.0f)), set(2, f(4.0f)), set(3, f(10.0f)), set(4, f(20.0f))};
    // Zero-width input range 1 to 1: an input above it divides a positive amount by zero and gives
    // +inf, one below it gives -inf.
    const std::vector<Step> emptyInputRange = {set(1, f(1.0f)), set(2, f(1.0f)), set(3, f(0.0f)), set(4, f(10.0f))};
    return {
        {"AllZeroGivesZeroAlreadyHeld", rescale, {}, {notify(0), notify(4)}, {}},
        {"MiddleOfRange", rescale, range0to10onto100to200, {set(0, f(5.0f))}, {{5, f(150.0f)}}},
        {"EndOfRange", rescale, range0to10onto100to200, {set(0, f(10.0f))}, {{5, f(200.0f)}}},
        // The input is measured from the start of its range: both ends map
        // onto the ends of the output range also when it does not start at 0.
        {"StartOfOffsetRange", rescale, range2to4onto10to20, {set(0, f(2.0f))}, {{5, f(10.0f)}}},
        {"EndOfOffsetRange", rescale, range2to4onto10to20, {set(0, f(4.0f))}, {{5, f(20.0f)}}},
        {"BeyondOffsetRange", rescale, range2to4onto10to20, {set(0, f(5.0f))}, {{5, f(25.0f)}}},
        {"RangeChangeRecomputes", rescale, range2to4onto10to20, {set(0, f(3.0f)), set(4, f(30.0f)), set(1, f(3.0f))},
            {{5, f(15.0f)}, {5, f(20.0f)}, {5, f(10.0f)}}},
        {"EmptyInputRangeAbove", rescale, emptyInputRange, {set(0, f(2.0f))}, {{5, f(inf)}}},
        {"EmptyInputRangeBelow", rescale, emptyInputRange, {set(0, f(2.0f)), set(0, f(0.0f))}, {{5, f(inf)}, {5, f(-inf)}}},
        // Both spans zero: 0.0, whatever the input.
        {"BothSpansZero", rescale, {set(1, f(1.0f)), set(2, f(1.0f)), set(3, f(4.0f)), set(4, f(4.0f)), set(0, f(9.0f))},
            {set(3, f(5.0f)), set(4, f(5.0f))}, {{5, f(-inf)}, {5, f(0.0f)}}},
        // The host overwrites the output: nothing runs, and the next result
        // is sent because it differs from what the host left there.
        {"HostWrittenOutputIsReplacedOnNextRun", rescale, range0to10onto100to200, {set(0, f(5.0f)), set(5, f(7.0f)), notify(0)},
            {{5, f(150.0f)}, {5, f(150.0f)}}},
        {"HostWrittenOutputEqualToResult", rescale, range0to10onto100to200, {set(0, f(5.0f)), set(5, f(150.0f)), notify(0)},
            {{5, f(150.0f)}}},
    };
}

// Volts to decibels: pin 0 is the level, 1 the reference, 2 the decibels. A level or reference of
// 0, or a negative level, is computed as 1e-6; a level of 0 and then -3 give the same floored
// result, so only one send follows.
std::vector<Scenario> voltsScenarios()
{
    // The floor for level and reference in the volts-to-decibels direction.
    const float floorLevel = 1e-6f;
    return {
        // The reference 0.0 is raised to 1e-6: 120 dB; pins 0 and 1 stay.
        {"ZeroReferenceRaised", volts2dB, {}, {set(0, f(1.0f))}, {{2, f(voltsToDecibels(1.0f, floorLevel))}}},
        {"ZeroLevelRaised", volts2dB, {set(0, f(0.5f)), set(1, f(1.0f))}, {set(0, f(0.0f))},
            {{2, f(voltsToDecibels(floorLevel, 1.0f))}}},
        {"NegativeLevelTreatedAsFloor", volts2dB, {set(0, f(0.5f)), set(1, f(1.0f))}, {set(0, f(0.0f)), set(0, f(-3.0f))},
            {{2, f(voltsToDecibels(floorLevel, 1.0f))}}},
        {"ReferenceChangeRecomputesDecibelsOnly", volts2dB, {set(0, f(1.0f)), set(1, f(1.0f))}, {set(1, f(10.0f))},
            {{2, f(voltsToDecibels(1.0f, 10.0f))}}},
        // 0 dB stands in as 1e-6 dB: the float next above 1 times the reference.
        {"ZeroDecibels", volts2dB, {set(1, f(2.0f))}, {set(2, f(0.0f))}, {{0, f(fromBits(0x40000001))}}},
        {"NegativeZeroDecibels", volts2dB, {set(1, f(2.0f))}, {set(2, f(-0.0f))}, {{0, f(fromBits(0x40000001))}}},
        {"TwentyDecibels", volts2dB, {set(1, f(0.5f))}, {set(2, f(20.0f))}, {{0, f(5.0f)}}},
        // The reference is not floored in this direction.
        {"NegativeReference", volts2dB, {set(1, f(-1.0f))}, {set(2, f(6.0f))}, {{0, f(decibelsToVolts(6.0f, -1.0f))}}},
    };
}

// Three coordinates on pins 0 to 2, distance on pin 3, recomputed on each notification: -3 alone
// gives 3, adding 4 gives 5, adding 12 gives 13, and notifying pin 1 again repeats 13, which is
// not resent.
std::vector<Scenario> distanceScenarios()
{
    return {
        {"ThreeFourTwelve", distance3d, {set(0, f(3.0f)), set(1, f(4.0f))}, {set(2, f(12.0f))}, {{3, f(13.0f)}}},
        {"EachCoordinateRecomputes", distance3d, {}, {set(0, f(-3.0f)), set(1, f(4.0f)), set(2, f(12.0f)), notify(1)},
            {{3, f(3.0f)}, {3, f(5.0f)}, {3, f(13.0f)}}},
    };
}

// Cartesian and polar: pin 0 is the mode, 1 the list text, 2 and 3 x and y, 4 the magnitude, 5 the
// angle. Mode 0 gives angles from -180 to 180, mode 1 adds 360 to negative ones: y -1 at x 0 gives
// -90 in mode 0 and 270 in mode 1. Sends equal to the held value are skipped, so with x -1 a y of
// -0.0 changes only the angle, from 180 to -180.
std::vector<Scenario> cartesianPolarScenarios()
{
    // Volatile keeps this product and the -180 conversion below from being folded at compile time;
    // quarterTurn multiplies before dividing, as degreesOf does in the other direction.
    volatile float piValue = 3.14159274f;
    const float quarterTurn = (piValue * 90.0f) / 180.0f;
    return {
        // The angle is sent before the magnitude.
        {"Mode0PositiveZeroY", cart2polar, {}, {set(2, f(-1.0f))}, {{5, f(180.0f)}, {4, f(1.0f)}}},
        {"Mode0NegativeZeroY", cart2polar, {set(2, f(-1.0f))}, {set(3, f(-0.0f))}, {{5, f(-180.0f)}}},
        {"OriginGivesZeroAngleAndMagnitude", cart2polar, {set(2, f(3.0f)), set(3, f(4.0f))}, {set(2, f(0.0f)), set(3, f(0.0f))},
            {{5, f(degreesOf(4.0f, 0.0f))}, {4, f(4.0f)}, {5, f(0.0f)}, {4, f(0.0f)}}},
        {"Mode0NegativeAngle", cart2polar, {}, {set(3, f(-1.0f))}, {{5, f(degreesOf(-1.0f, 0.0f))}, {4, f(1.0f)}}},
        {"Mode1NegativeAngleWraps", cart2polar, {set(0, i(1))}, {set(3, f(-1.0f))}, {{5, f(270.0f)}, {4, f(1.0f)}}},
        // Modes above 1 act as 1, below 0 as 0; pin 0 is never rewritten.
        {"Mode7ActsAs1", cart2polar, {set(0, i(7))}, {set(3, f(-1.0f))}, {{5, f(270.0f)}, {4, f(1.0f)}}},
        {"ModeMinus3ActsAs0", cart2polar, {set(0, i(-3))}, {set(3, f(-1.0f))}, {{5, f(degreesOf(-1.0f, 0.0f))}, {4, f(1.0f)}}},
        {"ModeChangeRecomputes", cart2polar, {set(3, f(-1.0f))}, {set(0, i(1)), set(0, i(0))},
            {{5, f(270.0f)}, {5, f(degreesOf(-1.0f, 0.0f))}}},
        // A negative angle so small that adding 360 rounds to 360.
        {"Mode1TinyNegativeAngleGives360", cart2polar, {set(0, i(1)), set(2, f(1.0f))}, {set(3, f(-1e-7f))}, {{5, f(360.0f)}}},
        {"Mode1PositiveAngleUnchanged", cart2polar, {set(0, i(1))}, {set(2, f(-1.0f))}, {{5, f(180.0f)}, {4, f(1.0f)}}},
        // x before y; cos of the rounded quarter turn is a tiny negative number.
        {"PolarQuarterTurn", cart2polar, {set(5, f(90.0f))}, {set(4, f(2.0f))},
            {{2, f(atRunTime([](float a) { return cosf(a); }, quarterTurn) * 2.0f)}, {3, f(2.0f)}}},
        {"PolarIgnoresMode", cart2polar, {set(0, i(1)), set(4, f(1.0f))}, {set(5, f(-180.0f))},
            {{2, f(atRunTime([](float a) { return cosf(a); }, -piValue))}, {3, f(atRunTime([](float a) { return sinf(a); }, -piValue))}}},
        // Writing the cartesian side does not run the polar handler, and
        // the reverse.
        {"NoLoopBetweenTheSides", cart2polar, {}, {set(2, f(3.0f)), set(3, f(4.0f))},
            {{4, f(3.0f)}, {5, f(degreesOf(4.0f, 3.0f))}, {4, f(5.0f)}}},
    };
}

// Maths: pin 0 selects the function by index 0 to 7 in the order of the list text, pin 2 is x and
// pin 3 the result. Each function gets a row that sets x to 0.7 and then -2.5 and expects both
// results.
std::vector<Scenario> mathScenarios()
{
    // Pairs a row name with a runtime function; capture-free lambdas convert to the plain function
    // pointer.
    struct Function {
        const char* name;
        float (*fn)(float);
    };
    const Function functions[] = {
        {"Sin", [](float a) { return sinf(a); }}, {"Cos", [](float a) { return cosf(a); }},
        {"ATan", [](float a) { return atanf(a); }}, {"Tan", [](float a) { return tanf(a); }},
        {"Tanh", [](float a) { return tanhf(a); }}, {"Exp", [](float a) { return expf(a); }},
        {"Log", [](float a) { return logf(a); }}, {"Log10", [](float a) { return log10f(a); }},
    };
    // Static so the strings outlive this call; a local vector would free them before the tests
    // read the names.
    static std::vector<std::string> names; // Scenario keeps the pointers
    names.clear();
    for (const Function& fn : functions)
        names.push_back(std::string("Index") + fn.name);
    std::vector<Scenario> scenarios;
    // Row k selects index k, which is the function at position k in functions, so the order of
    // that table must match the module's list.
    for (int32_t k = 0; k < 8; ++k)
        scenarios.push_back({names[k].c_str(), maths, {set(0, i(k))}, {set(2, f(0.7f)), set(2, f(-2.5f))},
            {{3, f(atRunTime(functions[k].fn, 0.7f))}, {3, f(atRunTime(functions[k].fn, -2.5f))}}});
    const std::vector<Scenario> more = {
        // Indexes outside 0 to 7 write nothing, also on a change of x.
        {"Index8AndMinus1WriteNothing", maths, {set(2, f(0.5f))}, {set(0, i(8)), set(2, f(2.0f)), set(0, i(-1)), notify(2)}, {}},
        {"LogOfZero", maths, {set(2, f(1.0f)), set(0, i(6))}, {set(2, f(0.0f))}, {{3, f(-inf)}}},
        {"ExpOverflows", maths, {set(0, i(5))}, {set(2, f(100.0f))}, {{3, f(inf)}}},
        {"HostWrittenResultIsReplacedOnNextRun", maths, {set(2, f(0.5f))}, {set(3, f(9.0f)), notify(0)},
            {{3, f(atRunTime([](float a) { return sinf(a); }, 0.5f))}}},
    };
    // The extra rows follow the eight index rows in the Maths instantiation.
    scenarios.insert(scenarios.end(), more.begin(), more.end());
    return scenarios;
}


// One instantiation per table, each running SendsInOrder for every row, with test names from
// CaseName.
INSTANTIATE_TEST_SUITE_P(Limit, GuiNumeric, ::testing::ValuesIn(limitScenarios()), vxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Rescale, GuiNumeric, ::testing::ValuesIn(rescaleScenarios()), vxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(VoltsToDecibels, GuiNumeric, ::testing::ValuesIn(voltsScenarios()), vxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Distance3d, GuiNumeric, ::testing::ValuesIn(distanceScenarios()), vxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(CartesianPolar, GuiNumeric, ::testing::ValuesIn(cartesianPolarScenarios()), vxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Maths, GuiNumeric, ::testing::ValuesIn(mathScenarios()), vxtest::CaseName());

// ---- Values the tables cannot pin down by their bytes ----------------------------

TEST(GuiNumericValues, NanResultsAreSentOnEveryRun)
{
    // Module, steps run first, the pin notified twice and the pin expected to receive NaN both
    // times.
    struct Case {
        const char16_t* id;
        std::vector<Step> before;
        int32_t notifiedPin;
        int32_t resultPin;
    };
    // The maths row selects index 6, Log, of -1; the distance row has a NaN coordinate.
    const Case cases[] = {
        // Empty input range and the input at its start: 0 / 0.
        {rescale, {set(1, f(1.0f)), set(2, f(1.0f)), set(3, f(0.0f)), set(4, f(10.0f)), set(0, f(1.0f))}, 0, 5},
        // A NaN span is not zero.
        {rescale, {set(2, f(nan))}, 4, 5},
        {volts2dB, {set(1, f(1.0f)), set(0, f(nan))}, 0, 2},
        {distance3d, {set(2, f(nan))}, 0, 3},
        {maths, {set(0, i(6)), set(2, f(-1.0f))}, 2, 3},
    };
    for (const Case& c : cases) {
        GuiModule m(guiFile(), c.id);
        for (const Step& step : c.before)
            runStep(m, step);
        // Drops what the steps before sent, so only the two notifications are counted.
        m.takeRecords();
        // The same NaN result must be sent on both runs, while equal ordinary results elsewhere
        // are sent once.
        m.firePinHandler(c.notifiedPin);
        m.firePinHandler(c.notifiedPin);
        const auto records = m.takeRecords();
        ASSERT_EQ(records.size(), 2u);
        for (const auto& r : records) {
            EXPECT_EQ(r.pin, c.resultPin);
            // isnan rather than a byte compare: the sign and payload of a NaN the module computes
            // are not pinned down.
            EXPECT_TRUE(std::isnan(r.asFloat()));
        }
    }
}

// The distance is taken in two rounded steps: the planar distance of x and y is rounded to float
// before z joins it under a second square root.
TEST(GuiNumericValues, DistanceRoundsThePlanarDistanceFirst)
{
    // Coordinates whose planar distance, rounded to single precision and
    // squared again, gives another last bit than the sum in one step.
    const float x = 0x1.a4924ap+5f, y = 189.0f, z = 39.0f;
    const float planar = sqrtf(x * x + y * y);
    const float twoSteps = sqrtf(planar * planar + z * z);
    // Guards the chosen coordinates: if both ways gave the same bits, the check below could not
    // tell them apart.
    ASSERT_NE(bitsOf(twoSteps), bitsOf(sqrtf(x * x + y * y + z * z)));
    GuiModule m(guiFile(), distance3d);
    m.setFloat(0, x);
    m.setFloat(1, y);
    // Discards the sends for x and y; only the run on z is compared.
    m.takeRecords();
    m.setFloat(2, z);
    EXPECT_EQ(takeSent(m), (SentList{{3, f(twoSteps)}}));
}

// Angle 90 with magnitude 2 must send x first, a tiny negative value, then y; a range is checked
// because the exact bits come from the runtime cosf.
TEST(GuiNumericValues, QuarterTurnGivesATinyNegativeX)
{
    GuiModule m(guiFile(), cart2polar);
    m.setFloat(5, 90.0f);
    m.takeRecords();
    m.setFloat(4, 2.0f);
    const auto records = m.takeRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].pin, 2);
    EXPECT_LT(records[0].asFloat(), -8.7e-8f);
    EXPECT_GT(records[0].asFloat(), -8.8e-8f);
}

// Three setFloat calls, three sends: level 1 against the floored reference gives about 120, then
// reference 1 gives exactly +0.0, then level 0 floored to 1e-6 gives about -120.
TEST(GuiNumericValues, FlooredLevelsGiveAboutPlusAndMinus120Decibels)
{
    GuiModule m(guiFile(), volts2dB);
    m.setFloat(0, 1.0f); // reference 0.0, raised to 1e-6
    m.setFloat(1, 1.0f);
    m.setFloat(0, 0.0f);
    const auto records = m.takeRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NEAR(records[0].asFloat(), 120.0f, 1e-4f);
    // Compared by bits, so a -0.0 here would fail.
    EXPECT_FLOAT_BITS(0.0f, records[1].asFloat());
    EXPECT_NEAR(records[2].asFloat(), -120.0f, 1e-4f);
}

} // namespace
