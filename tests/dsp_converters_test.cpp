// "VX-Cart2Polar-DSP-SDK3" and "VX-Polar2CartSDK3": values to the bit, the
// choice rules, gates, unwritten frames and the streaming declarations.
#include "audio_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using vxhost::AudioModule;
using vxhost::HostRecord;
using vxhost::ModuleFile;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float marker = 12345.0f; // what the host's output buffers hold before a block
constexpr const char16_t* cartToPolar = u"VX-Cart2Polar-DSP-SDK3";
constexpr const char16_t* polarToCart = u"VX-Polar2CartSDK3";

using vxtest::dspFile;

// Cartesian to polar: 0 range, 1 method, 2 X, 3 Y, 4 magnitude, 5 angle, 6 gate.
// Polar to cartesian: 0 method, 1 m, 2 a, 3 X, 4 Y, 5 gate.
struct Control {
    int32_t pin;
    int32_t value; // bools: 0 or 1
    int32_t frame = 0;
};

// A converter whose audio inputs hold constants (streaming as given) and
// whose outputs hold the marker; the controls are queued for the first block.
std::unique_ptr<AudioModule> converter(const char16_t* id, const std::vector<std::pair<int32_t, float>>& inputs,
                                       const std::vector<Control>& controls, bool streaming = true)
{
    auto module = std::make_unique<AudioModule>(dspFile(), id, 44100.0f, 8);
    for (const auto& [pin, value] : inputs) {
        std::fill(module->buffer(pin).begin(), module->buffer(pin).end(), value);
        module->sendStreaming(pin, 0, streaming);
    }
    for (const vxhost::PinInfo& pin : module->pins())
        if (pin.dataType == gmpi::MP_AUDIO && pin.direction == gmpi::MP_OUT)
            std::fill(module->buffer(pin.index).begin(), module->buffer(pin.index).end(), marker);
    for (const Control& c : controls) {
        if (module->pin(c.pin)->dataType == gmpi::MP_BOOL)
            module->sendBool(c.pin, c.frame, c.value != 0);
        else
            module->sendInt(c.pin, c.frame, c.value);
    }
    return module;
}

// ---- Values ----

struct ValueCase {
    const char* name;
    const char16_t* id;
    std::vector<Control> controls;
    std::vector<std::pair<int32_t, float>> inputs;
    std::vector<std::pair<int32_t, float>> outputs; // NaN: any NaN; marker: unwritten
};

std::ostream& operator<<(std::ostream& os, const ValueCase& c) { return os << c.name; }

class ConverterValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ConverterValues, OutputsMatchToTheBit)
{
    const ValueCase& c = GetParam();
    auto module = converter(c.id, c.inputs, c.controls);
    module->runBlock();
    for (const auto& [pin, expected] : c.outputs) {
        for (float y : module->buffer(pin)) {
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(y)) << "pin " << pin << ": " << y;
            else
                EXPECT_FLOAT_BITS(expected, y) << "pin " << pin;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CartToPolar, ConverterValues, ::testing::Values(
    ValueCase{"exact_signed_diagonal", cartToPolar, {{0, 0}, {1, 0}}, {{2, 1.0f}, {3, 1.0f}}, {{4, 1.41421354f}, {5, 4.5f}}},
    ValueCase{"approximate_diagonal", cartToPolar, {{0, 0}, {1, 1}}, {{2, 1.0f}, {3, 1.0f}}, {{4, 1.41421354f}, {5, 4.52376652f}}},
    ValueCase{"approximate_on_y_axis", cartToPolar, {{0, 0}, {1, 1}}, {{2, 0.0f}, {3, 1.0f}}, {{4, 1.0f}, {5, 8.99999905f}}},
    ValueCase{"approximate_on_negative_y_axis", cartToPolar, {{0, 0}, {1, 1}}, {{2, 0.0f}, {3, -1.0f}}, {{5, -8.99999905f}}},
    ValueCase{"exact_positive_fourth_quadrant", cartToPolar, {{0, 1}, {1, 0}}, {{2, 1.0f}, {3, -1.0f}}, {{4, 1.41421354f}, {5, 31.5f}}},
    ValueCase{"exact_three_four_five", cartToPolar, {{0, 0}, {1, 0}}, {{2, 3.0f}, {3, 4.0f}}, {{4, 5.0f}, {5, 5.31301022f}}},
    ValueCase{"gated_open_is_exact", cartToPolar, {{0, 0}, {1, 2}, {6, 1}}, {{2, 3.0f}, {3, 4.0f}}, {{4, 5.0f}, {5, 5.31301022f}}},
    ValueCase{"origin_exact", cartToPolar, {{0, 0}, {1, 0}}, {{2, 0.0f}, {3, 0.0f}}, {{4, 0.0f}, {5, 0.0f}}},
    ValueCase{"origin_approximate", cartToPolar, {{0, 0}, {1, 1}}, {{2, 0.0f}, {3, 0.0f}}, {{4, 0.0f}, {5, 0.0f}}},
    ValueCase{"origin_gated_positive", cartToPolar, {{0, 1}, {1, 2}, {6, 1}}, {{2, 0.0f}, {3, 0.0f}}, {{4, 0.0f}, {5, 0.0f}}},
    ValueCase{"origin_approximate_positive", cartToPolar, {{0, 1}, {1, 1}}, {{2, 0.0f}, {3, 0.0f}}, {{4, 0.0f}, {5, 0.0f}}},
    // Y = -0.0 on the negative X axis: the exact angle keeps the sign of zero.
    ValueCase{"exact_signed_minus_zero_y", cartToPolar, {{0, 0}, {1, 0}}, {{2, -1.0f}, {3, -0.0f}}, {{4, 1.0f}, {5, -18.0f}}},
    ValueCase{"exact_positive_minus_zero_y", cartToPolar, {{0, 1}, {1, 0}}, {{2, -1.0f}, {3, -0.0f}}, {{5, 18.0f}}},
    ValueCase{"exact_signed_plus_zero_y", cartToPolar, {{0, 0}, {1, 0}}, {{2, -1.0f}, {3, 0.0f}}, {{5, 18.0f}}},
    ValueCase{"approximate_minus_zero_y", cartToPolar, {{0, 0}, {1, 1}}, {{2, -1.0f}, {3, -0.0f}}, {{5, 18.0f}}},
    ValueCase{"approximate_positive_minus_zero_y", cartToPolar, {{0, 1}, {1, 1}}, {{2, -1.0f}, {3, -0.0f}}, {{5, 18.0f}}},
    // A positive angle of -0.0 is not raised.
    ValueCase{"exact_positive_minus_zero_angle", cartToPolar, {{0, 1}, {1, 0}}, {{2, 1.0f}, {3, -0.0f}}, {{5, -0.0f}}},
    // A NaN X takes the axis branch of the approximation; the magnitude is NaN.
    ValueCase{"approximate_nan_x", cartToPolar, {{0, 0}, {1, 1}}, {{2, nan}, {3, 1.0f}}, {{4, nan}, {5, 8.99999905f}}},
    ValueCase{"approximate_nan_y", cartToPolar, {{0, 0}, {1, 1}}, {{2, 1.0f}, {3, nan}}, {{4, nan}, {5, nan}}},
    // Y / X overflowing to an infinity takes the limit of the approximation
    // from |z| = 1 on (pi/2 before the quadrant rule), as at X = 0.
    ValueCase{"approximate_overflowing_ratio", cartToPolar, {{0, 0}, {1, 1}}, {{2, 1e-38f}, {3, 10.0f}}, {{4, 10.0f}, {5, 8.99999905f}}},
    ValueCase{"approximate_overflowing_ratio_negative_x", cartToPolar, {{0, 0}, {1, 1}}, {{2, -1e-38f}, {3, 10.0f}}, {{5, 8.99999905f}}},
    ValueCase{"approximate_overflowing_ratio_negative_y", cartToPolar, {{0, 0}, {1, 1}}, {{2, 1e-38f}, {3, -10.0f}}, {{5, -9.00000095f}}},
    ValueCase{"approximate_overflowing_ratio_third_quadrant", cartToPolar, {{0, 0}, {1, 1}}, {{2, -1e-38f}, {3, -10.0f}}, {{5, -9.00000095f}}},
    ValueCase{"approximate_positive_overflowing_ratio", cartToPolar, {{0, 1}, {1, 1}}, {{2, 1e-38f}, {3, 10.0f}}, {{4, 10.0f}, {5, 8.99999905f}}},
    ValueCase{"approximate_positive_overflowing_ratio_negative_y", cartToPolar, {{0, 1}, {1, 1}}, {{2, -1e-38f}, {3, -10.0f}}, {{5, 27.0f}}},
    // Both infinite: the ratio is NaN, not infinite, and stays NaN.
    ValueCase{"approximate_both_infinite", cartToPolar, {{0, 0}, {1, 1}}, {{2, inf}, {3, inf}}, {{5, nan}}},
    // Frames a method does not write keep what the buffers hold.
    ValueCase{"gate_closed_writes_nothing", cartToPolar, {{0, 0}, {1, 2}, {6, 0}}, {{2, 3.0f}, {3, 4.0f}}, {{4, marker}, {5, marker}}},
    ValueCase{"unknown_method_writes_nothing", cartToPolar, {{0, 1}, {1, 3}, {6, 1}}, {{2, 3.0f}, {3, 4.0f}}, {{4, marker}, {5, marker}}},
    ValueCase{"negative_method_writes_nothing", cartToPolar, {{0, 0}, {1, -1}}, {{2, 3.0f}, {3, 4.0f}}, {{4, marker}, {5, marker}}},
    ValueCase{"approximate_positive_ignores_closed_gate", cartToPolar, {{0, 1}, {1, 1}, {6, 0}}, {{2, 1.0f}, {3, -1.0f}},
              {{4, 1.41421354f}, {5, 31.4762325f}}}),
    vxtest::CaseName());

INSTANTIATE_TEST_SUITE_P(PolarToCart, ConverterValues, ::testing::Values(
    ValueCase{"exact_thirty_degrees", polarToCart, {{0, 0}}, {{1, 2.0f}, {2, 30.0f}}, {{3, 1.73205078f}, {4, 1.0f}}},
    ValueCase{"exact_right_angle", polarToCart, {{0, 0}}, {{1, 1.0f}, {2, 90.0f}}, {{3, -4.37113883e-08f}, {4, 1.0f}}},
    ValueCase{"method_3_is_exact", polarToCart, {{0, 3}}, {{1, 2.0f}, {2, 30.0f}}, {{3, 1.73205078f}, {4, 1.0f}}},
    ValueCase{"method_minus_1_is_exact", polarToCart, {{0, -1}}, {{1, 1.0f}, {2, 90.0f}}, {{3, -4.37113883e-08f}, {4, 1.0f}}},
    ValueCase{"gated_open_is_exact", polarToCart, {{0, 2}, {5, 1}}, {{1, 2.0f}, {2, 30.0f}}, {{3, 1.73205078f}, {4, 1.0f}}},
    ValueCase{"gate_closed_writes_nothing", polarToCart, {{0, 2}, {5, 0}}, {{1, 2.0f}, {2, 30.0f}}, {{3, marker}, {4, marker}}},
    ValueCase{"fast_zero", polarToCart, {{0, 1}}, {{1, 1.0f}, {2, 0.0f}}, {{3, 0.99998641f}, {4, 0.0f}}},
    ValueCase{"fast_forty_five", polarToCart, {{0, 1}}, {{1, 1.0f}, {2, 45.0f}}, {{3, 0.707092881f}, {4, 0.707092881f}}}),
    vxtest::CaseName());

// Beyond 180 degrees the fast method's Y is no longer a sine.
TEST(PolarToCartFast, FullTurnIsOutsideItsRange)
{
    auto module = converter(polarToCart, {{1, 1.0f}, {2, 360.0f}}, {{0, 1}});
    module->runBlock();
    EXPECT_NEAR(module->buffer(4)[0], -776.07f, 0.01f);
}

// The angle out is in units of ten degrees, the angle in in degrees: chaining
// the two does not give back X and Y.
TEST(ConverterUnits, ChainingDoesNotRoundTrip)
{
    auto toPolar = converter(cartToPolar, {{2, 0.0f}, {3, 1.0f}}, {{0, 0}, {1, 0}});
    toPolar->runBlock();
    const float magnitude = toPolar->buffer(4)[0];
    const float angle = toPolar->buffer(5)[0];
    EXPECT_FLOAT_BITS(9.0f, angle);
    auto toCart = converter(polarToCart, {{1, magnitude}, {2, angle}}, {{0, 0}});
    toCart->runBlock();
    EXPECT_GT(toCart->buffer(3)[0], 0.98f); // cos 9 degrees, not cos 90 degrees
    EXPECT_LT(toCart->buffer(4)[0], 0.16f);
}

// ---- Choice rules ----

TEST(CartToPolarChoice, RangeOtherThanZeroOrOneChoosesNothing)
{
    for (int32_t range : {2, -1}) {
        auto module = converter(cartToPolar, {{2, 1.0f}, {3, -1.0f}}, {{0, range}, {1, 0}});
        module->runBlock();
        EXPECT_FLOAT_BITS(marker, module->buffer(4)[7]) << "range " << range;
        EXPECT_FLOAT_BITS(marker, module->buffer(5)[7]) << "range " << range;
    }
}

TEST(CartToPolarChoice, RangeOtherThanZeroOrOneKeepsTheRoutine)
{
    struct Case {
        int32_t first;
        int32_t then;
        float angle;
    };
    for (const Case& c : {Case{0, 2, -4.5f}, Case{1, 2, 31.5f}, Case{1, -1, 31.5f}}) {
        auto module = converter(cartToPolar, {{2, 1.0f}, {3, -1.0f}}, {{0, c.first}, {1, 0}, {0, c.then, 4}});
        module->runBlock();
        EXPECT_FLOAT_BITS(c.angle, module->buffer(5)[7]) << c.first << " then " << c.then;
    }
}

// The routine reads the method (and the gate) frame by frame, so a change
// takes effect at its event time without a new choice.
TEST(CartToPolarChoice, MethodAndGateFollowedAtOnce)
{
    auto module = converter(cartToPolar, {{2, 1.0f}, {3, 1.0f}}, {{0, 0}, {1, 3}, {1, 2, 2}, {6, 1, 4}, {1, 1, 6}});
    module->runBlock();
    const auto& angle = module->buffer(5);
    EXPECT_FLOAT_BITS(marker, angle[1]);  // method 3
    EXPECT_FLOAT_BITS(marker, angle[3]);  // method 2, gate closed
    EXPECT_FLOAT_BITS(4.5f, angle[4]);    // gate open
    EXPECT_FLOAT_BITS(4.5f, angle[5]);
    EXPECT_FLOAT_BITS(4.52376652f, angle[6]); // approximate
    EXPECT_FLOAT_BITS(marker, module->buffer(4)[3]);
    EXPECT_FLOAT_BITS(1.41421354f, module->buffer(4)[4]);
}

TEST(PolarToCartChoice, EveryMethodValueChooses)
{
    auto module = converter(polarToCart, {{1, 1.0f}, {2, 45.0f}}, {{0, 1}, {0, 7, 3}, {0, 2, 5}});
    module->runBlock();
    const auto& x = module->buffer(3);
    EXPECT_FLOAT_BITS(0.707092881f, x[2]);  // fast
    EXPECT_FLOAT_BITS(0.707106769f, x[3]);  // exact
    EXPECT_FLOAT_BITS(marker, x[5]);        // gated, gate closed
}

TEST(ConverterChoice, NothingWrittenUntilTheChoosingPinHasAValue)
{
    // Every other control has a value; the range (or method) pin has none.
    auto toPolar = converter(cartToPolar, {{2, 1.0f}, {3, 1.0f}}, {{1, 0}, {6, 1}});
    auto toCart = converter(polarToCart, {{1, 1.0f}, {2, 45.0f}}, {{5, 1}});
    for (AudioModule* module : {toPolar.get(), toCart.get()}) {
        module->runBlock();
        for (const vxhost::PinInfo& pin : module->pins()) {
            if (pin.dataType != gmpi::MP_AUDIO || pin.direction != gmpi::MP_OUT)
                continue;
            for (float y : module->buffer(pin.index))
                EXPECT_FLOAT_BITS(marker, y);
        }
    }
}

// ---- Streaming ----

struct StreamingCase {
    const char* name;
    const char16_t* id;
    std::vector<std::tuple<int32_t, float, bool>> inputs; // pin, value, streaming
    bool streaming;
};

std::ostream& operator<<(std::ostream& os, const StreamingCase& c) { return os << c.name; }

class ConverterStreaming : public ::testing::TestWithParam<StreamingCase> {};

TEST_P(ConverterStreaming, DeclaresBothOutputsAndSleep)
{
    const StreamingCase& c = GetParam();
    AudioModule module(dspFile(), c.id, 44100.0f, 8);
    for (const auto& [pin, value, streaming] : c.inputs) {
        std::fill(module.buffer(pin).begin(), module.buffer(pin).end(), value);
        module.sendStreaming(pin, 0, streaming);
    }
    module.sendInt(0, 0, 0);
    module.runBlock();
    std::vector<HostRecord> declared;
    for (const HostRecord& r : module.host().records)
        if (r.kind == HostRecord::Streaming)
            declared.push_back(r);
    const int32_t firstOut = c.id == std::u16string(cartToPolar) ? 4 : 3;
    ASSERT_EQ(declared.size(), 2u);
    EXPECT_EQ(declared[0].pin, firstOut);
    EXPECT_EQ(declared[1].pin, firstOut + 1);
    EXPECT_EQ(declared[0].streaming, c.streaming);
    EXPECT_EQ(declared[1].streaming, c.streaming);
    module.runBlock();
    module.runBlock();
    EXPECT_EQ(module.asleep(), !c.streaming);
}

INSTANTIATE_TEST_SUITE_P(Rules, ConverterStreaming, ::testing::Values(
    StreamingCase{"c2p_both_stream", cartToPolar, {{2, 1.0f, true}, {3, 1.0f, true}}, true},
    StreamingCase{"c2p_neither_streams", cartToPolar, {{2, 1.0f, false}, {3, 1.0f, false}}, false},
    // Exactly one coordinate streaming moves the magnitude: both outputs stream.
    StreamingCase{"c2p_only_x_streams", cartToPolar, {{2, 1.0f, true}, {3, 0.0f, false}}, true},
    StreamingCase{"c2p_only_y_streams", cartToPolar, {{2, 0.0f, false}, {3, 1.0f, true}}, true},
    StreamingCase{"p2c_magnitude_streams", polarToCart, {{1, 1.0f, true}, {2, 10.0f, false}}, true},
    StreamingCase{"p2c_only_angle_streams", polarToCart, {{1, 1.0f, false}, {2, 10.0f, true}}, false}),
    vxtest::CaseName());

// ---- vxhost ----

TEST(ConvertersCli, VxhostReproducesValuesAndShowsUnwrittenFrames)
{
    const std::string dsp = vxtest::modulePath("VX-DSP-SDK3.sem");
    auto result = vxtest::runVxhost({"audio", dsp, "VX-Cart2Polar-DSP-SDK3", "--set", "0=0", "--set", "1=0",
                                     "--in", "2=3", "--in", "3=4", "--frames", "1"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "frame,pin4,pin5\n0,5,5.31301022\n");

    // Method 2 with the gate closed until frame 2.
    result = vxtest::runVxhost({"audio", dsp, "VX-Cart2Polar-DSP-SDK3", "--set", "0=1", "--set", "1=2", "--event", "2:6=1",
                                "--in", "2=1", "--in", "3=-1", "--frames", "3", "--fill", "-7"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "frame,pin4,pin5\n0,-7,-7\n1,-7,-7\n2,1.41421354,31.5\n");

    result = vxtest::runVxhost({"audio", dsp, "VX-Polar2CartSDK3", "--set", "0=1", "--in", "1=1", "--in", "2=45", "--frames", "1"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "frame,pin3,pin4\n0,0.707092881,0.707092881\n");
}

} // namespace
