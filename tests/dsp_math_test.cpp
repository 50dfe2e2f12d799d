// "VX-Math2SDK3": the six fast functions to the bit, the operation pin's
// choice rule and the streaming declaration.
#include "audio_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using vxhost::AudioModule;
using vxhost::HostRecord;
using vxhost::ModuleFile;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float marker = 12345.0f; // what the host's output buffer holds before a block
// Pin indices on the math module: the operation selector, the audio input x and the audio output
// y.
constexpr int32_t opPin = 0, xPin = 1, yPin = 2;

using vxtest::dspFile;

// A math module with a static x and the output buffer holding the marker.
std::unique_ptr<AudioModule> mathModule(float x, bool streaming = false, int32_t blockLength = 8)
{
    // Builds the module at 44100 Hz with blockLength frames per block, then fills x with the
    // constant and y with the marker so that any frame the module leaves unwritten stays
    // recognisable.
    auto module = std::make_unique<AudioModule>(dspFile(), u"VX-Math2SDK3", 44100.0f, blockLength);
    std::fill(module->buffer(xPin).begin(), module->buffer(xPin).end(), x);
    std::fill(module->buffer(yPin).begin(), module->buffer(yPin).end(), marker);
    // The streaming flag on x is sent at frame 0; the module's own declaration on y is derived
    // from this flag alone, as MathStreaming checks.
    module->sendStreaming(xPin, 0, streaming);
    return module;
}

// One parameterised case: the operation sent on the operation pin, the constant input x, and the
// value every output frame must hold bit for bit.
struct MathCase {
    const char* name;
    int32_t operation;
    float x;
    float y; // NaN: any NaN
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& os, const MathCase& c) { return os << c.name; }

class MathValues : public ::testing::TestWithParam<MathCase> {};

// Seven frames: four computed side by side, three one by one.
TEST_P(MathValues, OutputMatchesToTheBit)
{
    const MathCase& c = GetParam();
    // The operation arrives at frame 0, so every one of the seven frames is computed from the same
    // static x.
    auto module = mathModule(c.x, false, 7);
    module->sendInt(opPin, 0, c.operation);
    module->runBlock();
    for (float y : module->buffer(yPin)) {
        // A NaN expectation accepts any NaN, since a bit comparison would reject NaNs that differ
        // only in their payload bits.
        if (std::isnan(c.y))
            EXPECT_TRUE(std::isnan(y)) << y;
        else
            EXPECT_FLOAT_BITS(c.y, y);
    }
}

// Expected values are the module's approximations, not the standard library's results: sin of 0
// gives a small nonzero value and exp of -1 gives exactly 0.375, so checking to the bit pins the
// approximation itself.
INSTANTIATE_TEST_SUITE_P(Documented, MathValues, ::testing::Values(
    MathCase{"sin_0", 0, 0.0f, -3.70183045e-07f},
    MathCase{"sin_1", 0, 1.0f, 0.841879487f},
    MathCase{"sin_pi", 0, 3.14159274f, 0.0f},
    MathCase{"sin_minus_1", 0, -1.0f, -0.841879487f},
    MathCase{"sin_1000", 0, 1000.0f, 0.827318013f},
    MathCase{"cos_0", 1, 0.0f, 0.999415159f},
    MathCase{"cos_1", 1, 1.0f, 0.540597439f},
    MathCase{"cos_half_pi", 1, 1.57079637f, 0.0f},
    MathCase{"tan_1", 2, 1.0f, 1.57149863f},
    MathCase{"tan_1_5", 2, 1.5f, 14.3139858f},
    MathCase{"tan_half_pi", 2, 1.57079637f, inf},
    MathCase{"tan_minus_half_pi", 2, -1.57079637f, -inf},
    MathCase{"tanh_0", 3, 0.0f, 0.0145343542f},
    MathCase{"tanh_1", 3, 1.0f, 0.766530037f},
    MathCase{"tanh_minus_1", 3, -1.0f, -0.759393215f},
    MathCase{"tanh_100", 3, 100.0f, 1.0f},
    MathCase{"tanh_lower_limit", 3, -44.3812828f, -1.0f},
    MathCase{"tanh_nan", 3, nan, 1.0f},
    MathCase{"exp_0", 4, 0.0f, 0.971347809f},
    MathCase{"exp_1", 4, 1.0f, 2.77078247f},
    MathCase{"exp_minus_1", 4, -1.0f, 0.375f},
    MathCase{"exp_minus_100_clamps", 4, -100.0f, 1.10813337e-38f},
    MathCase{"exp_lower_limit_clamps", 4, -87.3365479f, 1.10813337e-38f},
    MathCase{"exp_largest", 4, 88.7625427f, 3.40277175e+38f},
    MathCase{"exp_nan_clamps", 4, nan, 1.10813337e-38f},
    MathCase{"log_1", 5, 1.0f, 0.0397262573f},
    MathCase{"log_2", 5, 2.0f, 0.732872009f},
    MathCase{"log_half", 5, 0.5f, -0.653419495f},
    MathCase{"log_0", 5, 0.0f, -87.9899673f},
    MathCase{"log_inf", 5, inf, 88.7625656f}),
    vxtest::CaseName());

// Beyond the ranges of validity the steps' bit patterns stand (truncation
// of an out-of-range float gives the most negative integer), and nothing traps.
INSTANTIATE_TEST_SUITE_P(OutOfRange, MathValues, ::testing::Values(
    MathCase{"sin_fold_overflow", 0, 2e10f, -inf},
    MathCase{"sin_fold_overflow_negative", 0, -2e10f, 6.56907291e+37f},
    MathCase{"sin_nan", 0, nan, nan},
    MathCase{"sin_inf", 0, inf, nan},
    MathCase{"cos_nan", 1, nan, nan},
    MathCase{"tanh_below_limit_wraps", 3, -50.0f, 1.0f},
    MathCase{"tanh_minus_inf", 3, -inf, 1.0f},
    MathCase{"exp_above_largest_wraps", 4, 100.0f, -2.33459056e-34f},
    MathCase{"exp_inf", 4, inf, 0.0f},
    MathCase{"log_minus_1", 5, -1.0f, 177.485413f},
    MathCase{"log_minus_0", 5, -0.0f, 89.4557114f}),
    vxtest::CaseName());

// Operation values outside 0 to 5 choose nothing.
TEST(MathChoice, InvalidFirstOperationWritesNothing)
{
    // Each value gets a fresh module so that no earlier valid operation can carry over; 6 and -1
    // sit just past each end of 0 to 5.
    for (int32_t operation : {6, -1, 1000}) {
        auto module = mathModule(1.0f, true);
        module->sendInt(opPin, 0, operation);
        module->runBlock();
        // Every frame still holding the marker means the module wrote no frame at all.
        for (float y : module->buffer(yPin))
            EXPECT_FLOAT_BITS(marker, y) << "operation " << operation;
    }
}

TEST(MathChoice, InvalidOperationKeepsTheEarlierFunction)
{
    for (int32_t operation : {6, -1}) {
        auto module = mathModule(1.0f, true);
        module->sendInt(opPin, 0, 0);
        // Operation 0 is valid from frame 0; the invalid value at frame 3 must be ignored, so
        // frames 3 onward keep using the first function.
        module->sendInt(opPin, 3, operation);
        module->runBlock();
        // A second block checks that the kept function survives the block boundary, not just the
        // rest of the first block.
        module->runBlock();
        // With x at 1, the expected value is the sin_1 entry from the table.
        for (float y : module->buffer(yPin))
            EXPECT_FLOAT_BITS(0.841879487f, y) << "operation " << operation;
    }
}

TEST(MathChoice, ValidOperationSwitchesAtItsEventTime)
{
    auto module = mathModule(1.0f, true);
    module->sendInt(opPin, 0, 4);
    // Operation 4 from frame 0, then 5 from frame 5: frame 4 must hold the exp_1 value and frames
    // 5 to 7 the log_1 value, so the switch lands exactly on the event frame.
    module->sendInt(opPin, 5, 5);
    module->runBlock();
    const auto& y = module->buffer(yPin);
    EXPECT_FLOAT_BITS(2.77078247f, y[4]);
    EXPECT_FLOAT_BITS(0.0397262573f, y[5]);
    EXPECT_FLOAT_BITS(0.0397262573f, y[7]);
}

TEST(MathChoice, NothingWrittenUntilTheOperationHasAValue)
{
    auto module = mathModule(1.0f, true);
    // No int event is sent on the operation pin, so the module has no operation yet and leaves the
    // marker in every frame.
    module->runBlock();
    for (float y : module->buffer(yPin))
        EXPECT_FLOAT_BITS(marker, y);
}

// Declared in every pin-change call, from x alone.
TEST(MathStreaming, FollowsXWhateverTheOperation)
{
    for (bool streaming : {false, true}) {
        // Operation 6 is invalid, yet the declaration must still be made and must still follow x.
        for (int32_t operation : {0, 4, 6}) {
            auto module = mathModule(0.5f, streaming);
            module->sendInt(opPin, 0, operation);
            module->runBlock();
            std::vector<HostRecord> declared;
            // Host records are filtered down to streaming declarations; exactly one must come from
            // the first block, for the output pin, carrying x's flag.
            for (const HostRecord& r : module->host().records)
                if (r.kind == HostRecord::Streaming)
                    declared.push_back(r);
            ASSERT_EQ(declared.size(), 1u);
            EXPECT_EQ(declared[0].pin, yPin);
            EXPECT_EQ(declared[0].streaming, streaming);
            // Two more blocks give a non-streaming module time to fall asleep, while a streaming
            // one must stay awake.
            module->runBlock();
            module->runBlock();
            EXPECT_EQ(module->asleep(), !streaming) << "operation " << operation;
        }
    }
}

TEST(MathCli, VxhostReproducesValues)
{
    // Runs the command-line host with operation 3, x set to -1 and two frames; the CSV output must
    // repeat the tanh_minus_1 table value on each row.
    auto result = vxtest::runVxhost({"audio", vxtest::modulePath("VX-DSP-SDK3.sem"), "VX-Math2SDK3", "--set", "0=3",
                                     "--in", "1=-1", "--frames", "2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "frame,pin2\n0,-0.759393215\n1,-0.759393215\n");
}

} // namespace
