// "VX-Limit2SDK3", "VX-Matrix4xSDK3" and "VX-StBalanceSDK3": values to the
// bit, in-place buffers and the streaming declarations.
#include "audio_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace {

using vxhost::AudioModule;
using vxhost::HostRecord;
using vxhost::ModuleFile;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

using vxtest::dspFile;

// Gives each listed audio input a constant value and a streaming event at
// frame 0 (inputs not listed hold 0 and do not stream).
void feed(AudioModule& module, const std::vector<std::tuple<int32_t, float, bool>>& inputs)
{
    for (const auto& [pin, value, streaming] : inputs) {
        std::fill(module.buffer(pin).begin(), module.buffer(pin).end(), value);
        module.sendStreaming(pin, 0, streaming);
    }
}

std::vector<HostRecord> streamingRecords(AudioModule& module)
{
    std::vector<HostRecord> result;
    for (const HostRecord& r : module.host().records)
        if (r.kind == HostRecord::Streaming)
            result.push_back(r);
    return result;
}

// ---- Values ----

struct ValueCase {
    const char* name;
    const char16_t* id;
    std::vector<std::pair<int32_t, float>> inputs;
    std::vector<std::pair<int32_t, float>> outputs; // NaN: any NaN
};

std::ostream& operator<<(std::ostream& os, const ValueCase& c) { return os << c.name; }

class MixingValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MixingValues, OutputsMatchToTheBit)
{
    const ValueCase& c = GetParam();
    AudioModule module(dspFile(), c.id, 44100.0f, 8);
    for (const auto& [pin, value] : c.inputs) {
        std::fill(module.buffer(pin).begin(), module.buffer(pin).end(), value);
        module.sendStreaming(pin, 0, true);
    }
    module.runBlock();
    for (const auto& [pin, expected] : c.outputs) {
        for (float y : module.buffer(pin)) {
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(y)) << "pin " << pin << ": " << y;
            else
                EXPECT_FLOAT_BITS(expected, y) << "pin " << pin;
        }
    }
}

// Limiter pins: 0 x, 1 g1, 2 H, 3 L, 4 g2; output 5.
INSTANTIATE_TEST_SUITE_P(Limiter, MixingValues, ::testing::Values(
    ValueCase{"bound_times_post_gain", u"VX-Limit2SDK3", {{0, 0.5f}, {1, 2.0f}, {2, 0.8f}, {3, -0.8f}, {4, 0.5f}}, {{5, 0.4f}}},
    ValueCase{"lower_bound", u"VX-Limit2SDK3", {{0, -1.0f}, {1, 1.0f}, {2, 0.8f}, {3, -0.5f}, {4, 1.0f}}, {{5, -0.5f}}},
    ValueCase{"within_bounds", u"VX-Limit2SDK3", {{0, 0.3f}, {1, 2.0f}, {2, 1.0f}, {3, -1.0f}, {4, 0.5f}}, {{5, (0.3f * 2.0f) * 0.5f}}},
    ValueCase{"crossed_bounds_small_x", u"VX-Limit2SDK3", {{0, 0.1f}, {1, 1.0f}, {2, -0.2f}, {3, 0.2f}, {4, 1.0f}}, {{5, -0.2f}}},
    ValueCase{"crossed_bounds_large_x", u"VX-Limit2SDK3", {{0, 0.5f}, {1, 1.0f}, {2, -0.2f}, {3, 0.2f}, {4, 1.0f}}, {{5, -0.2f}}},
    ValueCase{"crossed_bounds_below_both", u"VX-Limit2SDK3", {{0, -0.5f}, {1, 1.0f}, {2, -0.2f}, {3, 0.2f}, {4, 1.0f}}, {{5, 0.2f}}},
    ValueCase{"nan_signal_passes", u"VX-Limit2SDK3", {{0, nan}, {1, 1.0f}, {2, 0.8f}, {3, -0.8f}, {4, 1.0f}}, {{5, nan}}},
    ValueCase{"nan_upper_bound_never_limits", u"VX-Limit2SDK3", {{0, 2.0f}, {1, 1.0f}, {2, nan}, {3, -1.0f}, {4, 1.0f}}, {{5, 2.0f}}},
    ValueCase{"nan_lower_bound_never_limits", u"VX-Limit2SDK3", {{0, -2.0f}, {1, 1.0f}, {2, 1.0f}, {3, nan}, {4, 1.0f}}, {{5, -2.0f}}}),
    vxtest::CaseName());

// Matrix pins: 5j signal j, 5j + k gain of signal j into output k, 19 + k output k.
INSTANTIATE_TEST_SUITE_P(Matrix, MixingValues, ::testing::Values(
    ValueCase{"single_gain_copies_x0", u"VX-Matrix4xSDK3", {{0, 0.7f}, {5, 0.3f}, {10, -2.0f}, {15, 9.0f}, {1, 1.0f}},
              {{20, 0.7f}, {21, 0.0f}, {22, 0.0f}, {23, 0.0f}}},
    // Each output takes signal k - 1 alone, scaled by its own gain.
    ValueCase{"gain_routing", u"VX-Matrix4xSDK3",
              {{0, 1.0f}, {5, 2.0f}, {10, 3.0f}, {15, 4.0f}, {1, 0.5f}, {7, 0.25f}, {13, 2.0f}, {19, -1.0f}},
              {{20, 0.5f}, {21, 0.5f}, {22, 6.0f}, {23, -4.0f}}},
    // ((1e8 + 1) - 1e8) + 1 is 1 in single precision; any other grouping gives 0 or 2.
    ValueCase{"sum_order", u"VX-Matrix4xSDK3",
              {{0, 1e8f}, {5, 1.0f}, {10, -1e8f}, {15, 1.0f}, {1, 1.0f}, {6, 1.0f}, {11, 1.0f}, {16, 1.0f}},
              {{20, 1.0f}}}),
    vxtest::CaseName());

// Balance pins: 0 L, 1 R, 2 b, 3 v; outputs 4 and 5.
INSTANTIATE_TEST_SUITE_P(StereoBalance, MixingValues, ::testing::Values(
    ValueCase{"centre", u"VX-StBalanceSDK3", {{0, 1.0f}, {1, 1.0f}, {2, 0.0f}, {3, 1.0f}}, {{4, 0.5f}, {5, 0.5f}}},
    ValueCase{"left_only", u"VX-StBalanceSDK3", {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}}, {{4, 1.0f}, {5, 0.0f}}},
    ValueCase{"right_only", u"VX-StBalanceSDK3", {{0, 1.0f}, {1, 1.0f}, {2, -1.0f}, {3, 1.0f}}, {{4, 0.0f}, {5, 1.0f}}},
    ValueCase{"beyond_left_turns_right_sign", u"VX-StBalanceSDK3", {{0, 1.0f}, {1, 1.0f}, {2, 2.0f}, {3, 1.0f}}, {{4, 1.5f}, {5, -0.5f}}},
    ValueCase{"gain_and_signals", u"VX-StBalanceSDK3", {{0, 0.5f}, {1, -0.25f}, {2, 0.5f}, {3, 2.0f}}, {{4, 0.75f}, {5, -0.125f}}}),
    vxtest::CaseName());

// ---- In-place buffers ----

// Every output shares a buffer with an input; the matrix reads all twenty
// inputs of a frame before it writes, so each output is still 1 + 2 + 3 + 4.
TEST(MatrixInPlace, OutputsMayShareInputBuffers)
{
    AudioModule module(dspFile(), u"VX-Matrix4xSDK3", 44100.0f, 8);
    for (int32_t j = 0; j < 4; ++j) {
        std::fill(module.buffer(5 * j).begin(), module.buffer(5 * j).end(), static_cast<float>(j + 1));
        for (int32_t k = 1; k <= 4; ++k)
            std::fill(module.buffer(5 * j + k).begin(), module.buffer(5 * j + k).end(), 1.0f);
        module.sendStreaming(5 * j, 0, true);
    }
    const std::vector<std::pair<int32_t, int32_t>> shared = {{20, 0}, {21, 7}, {22, 15}, {23, 19}};
    for (const auto& [out, in] : shared)
        module.shareBuffer(out, in);
    module.runBlock();
    for (const auto& [out, in] : shared)
        for (float y : module.buffer(in))
            EXPECT_FLOAT_BITS(10.0f, y) << "output pin " << out;
}

// The left output is written before the right input and the gain are read
// (again) for the right side.
TEST(StereoBalanceInPlace, LeftIsWrittenBeforeTheRightSideReads)
{
    struct Case {
        int32_t sharedInput;
        float right;
    };
    // L = 4, R = 1, b = 0, v = 1: left = 2; the right side sees that 2 in
    // the shared buffer: as R it gives 1, as v it gives 1.
    for (const Case& c : {Case{1, 1.0f}, Case{3, 1.0f}}) {
        AudioModule module(dspFile(), u"VX-StBalanceSDK3", 44100.0f, 8);
        feed(module, {{0, 4.0f, true}, {1, 1.0f, true}, {2, 0.0f, false}, {3, 1.0f, false}});
        module.shareBuffer(4, c.sharedInput);
        module.runBlock();
        for (float y : module.buffer(c.sharedInput))
            EXPECT_FLOAT_BITS(2.0f, y);
        for (float y : module.buffer(5))
            EXPECT_FLOAT_BITS(c.right, y) << "shared with pin " << c.sharedInput;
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

class MixingStreaming : public ::testing::TestWithParam<StreamingCase> {};

TEST_P(MixingStreaming, DeclaresEveryOutputAndSleep)
{
    const StreamingCase& c = GetParam();
    AudioModule module(dspFile(), c.id, 44100.0f, 8);
    feed(module, c.inputs);
    module.runBlock();

    std::vector<int32_t> expectedPins;
    for (const vxhost::PinInfo& pin : module.pins())
        if (pin.dataType == gmpi::MP_AUDIO && pin.direction == gmpi::MP_OUT)
            expectedPins.push_back(pin.index);
    const auto records = streamingRecords(module);
    ASSERT_EQ(records.size(), expectedPins.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].pin, expectedPins[i]);
        EXPECT_EQ(records[i].streaming, c.streaming);
    }
    module.runBlock();
    module.runBlock();
    EXPECT_EQ(module.asleep(), !c.streaming);
}

INSTANTIATE_TEST_SUITE_P(Limiter, MixingStreaming, ::testing::Values(
    StreamingCase{"streaming_x_static_gain", u"VX-Limit2SDK3", {{0, 0.5f, true}, {4, 1.0f, false}}, true},
    StreamingCase{"streaming_x_static_zero_gain", u"VX-Limit2SDK3", {{0, 0.5f, true}, {4, 0.0f, false}}, false},
    StreamingCase{"streaming_x_static_nan_gain", u"VX-Limit2SDK3", {{0, 0.5f, true}, {4, nan, false}}, false},
    StreamingCase{"static_x_streaming_gain", u"VX-Limit2SDK3", {{0, 0.5f, false}, {4, 1.0f, true}}, true},
    StreamingCase{"static_zero_x_streaming_gain", u"VX-Limit2SDK3", {{0, 0.0f, false}, {4, 1.0f, true}}, false},
    StreamingCase{"static_minus_zero_x_streaming_gain", u"VX-Limit2SDK3", {{0, -0.0f, false}, {4, 1.0f, true}}, false},
    StreamingCase{"both_streaming", u"VX-Limit2SDK3", {{0, 0.0f, true}, {4, 0.0f, true}}, true},
    StreamingCase{"only_bounds_and_pre_gain_stream", u"VX-Limit2SDK3",
                  {{0, 0.5f, false}, {1, 1.0f, true}, {2, 0.8f, true}, {3, -0.8f, true}, {4, 1.0f, false}}, false}),
    vxtest::CaseName());

INSTANTIATE_TEST_SUITE_P(Matrix, MixingStreaming, ::testing::Values(
    StreamingCase{"one_signal_streams", u"VX-Matrix4xSDK3", {{10, 0.5f, true}}, true},
    StreamingCase{"last_signal_streams_with_zero_gains", u"VX-Matrix4xSDK3", {{15, 0.5f, true}}, true},
    StreamingCase{"only_gains_stream", u"VX-Matrix4xSDK3",
                  {{0, 0.5f, false}, {1, 1.0f, true}, {9, 1.0f, true}, {14, 1.0f, true}, {19, 1.0f, true}}, false},
    StreamingCase{"nothing_streams", u"VX-Matrix4xSDK3", {{0, 0.5f, false}, {1, 1.0f, false}}, false}),
    vxtest::CaseName());

INSTANTIATE_TEST_SUITE_P(StereoBalance, MixingStreaming, ::testing::Values(
    StreamingCase{"both_signals_stream", u"VX-StBalanceSDK3", {{0, 0.5f, true}, {1, 0.5f, true}, {3, 1.0f, false}}, true},
    StreamingCase{"left_streams_right_static_non_zero", u"VX-StBalanceSDK3", {{0, 0.5f, true}, {1, 0.5f, false}, {3, 1.0f, false}}, true},
    // One side streaming, the other a static zero: the streaming side still
    // changes every frame, so both outputs stream.
    StreamingCase{"left_streams_right_static_zero", u"VX-StBalanceSDK3", {{0, 0.5f, true}, {1, 0.0f, false}, {3, 1.0f, false}}, true},
    StreamingCase{"right_streams_left_static_zero", u"VX-StBalanceSDK3", {{0, 0.0f, false}, {1, 0.5f, true}, {3, 1.0f, false}}, true},
    StreamingCase{"static_zero_gain", u"VX-StBalanceSDK3", {{0, 0.5f, true}, {1, 0.5f, true}, {3, 0.0f, false}}, false},
    StreamingCase{"static_nan_gain", u"VX-StBalanceSDK3", {{0, 0.5f, true}, {1, 0.5f, true}, {3, nan, false}}, false},
    StreamingCase{"streaming_gain", u"VX-StBalanceSDK3", {{0, 0.5f, true}, {3, 0.0f, true}}, true},
    StreamingCase{"static_signals_streaming_gain_and_balance", u"VX-StBalanceSDK3",
                  {{0, 0.5f, false}, {1, 0.5f, false}, {2, 0.3f, true}, {3, 1.0f, true}}, false}),
    vxtest::CaseName());

// With one side streaming and the other a static zero, the streaming side
// keeps being written block after block: the module does not go to sleep.
TEST(StereoBalanceStreaming, OneSideStreamingAgainstAStaticZeroKeepsWriting)
{
    AudioModule module(dspFile(), u"VX-StBalanceSDK3", 44100.0f, 4);
    feed(module, {{0, 0.0f, true}, {1, 0.0f, false}, {2, 0.0f, false}, {3, 1.0f, false}});
    for (int block = 0; block < 4; ++block) {
        auto& left = module.buffer(0);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = static_cast<float>(block * 4 + static_cast<int>(i));
        module.runBlock();
        ASSERT_FALSE(module.asleep());
        EXPECT_FLOAT_BITS(static_cast<float>(block * 4 + 3) * 0.5f, module.buffer(4)[3]);
    }
}

// Each module writes from the first pin-change call on, not before.
TEST(MixingRoutines, WriteFromTheFirstEventTimeOn)
{
    for (const auto& [id, in, out] : {std::tuple<const char16_t*, int32_t, int32_t>{u"VX-Limit2SDK3", 0, 5},
                                      {u"VX-Matrix4xSDK3", 0, 20},
                                      {u"VX-StBalanceSDK3", 0, 4}}) {
        AudioModule module(dspFile(), id, 44100.0f, 8);
        std::fill(module.buffer(out).begin(), module.buffer(out).end(), 9.0f);
        module.runBlock();
        for (float y : module.buffer(out))
            EXPECT_EQ(y, 9.0f);
        module.sendStreaming(in, 3, true);
        module.runBlock();
        EXPECT_EQ(module.buffer(out)[2], 9.0f);
        EXPECT_NE(module.buffer(out)[3], 9.0f);
    }
}

} // namespace
