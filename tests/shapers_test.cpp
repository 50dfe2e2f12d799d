// The five shaper modules of VX-DSP-SDK3, driven through the test host.
#include "audio_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

using vxhost::AudioModule;
using vxhost::HostRecord;
using vxhost::ModuleFile;

using vxtest::dspFile;

// One row of the value table: the module ID, an optional mode, the static input values by pin, the
// output pin to check and the value expected on every frame of that output.
struct ShaperCase {
    const char* name;
    const char16_t* id;
    // When empty, the test sends no mode event; only the booster, foldback and waveshaper rows set
    // it, and the tests below show those modules write nothing until pin 0 has a value.
    std::optional<int32_t> mode; // mode pin 0 value, for modules with one
    // Pin and value pairs; each value fills the pin's whole buffer and the pin is declared static
    // at frame 0.
    std::vector<std::pair<int32_t, float>> inputs;
    int32_t output;
    float expected;
};

// NaN serves as an expected value that the test checks with isnan, since NaN never compares equal
// to itself.
float constexpr nan = std::numeric_limits<float>::quiet_NaN();
float constexpr inf = std::numeric_limits<float>::infinity();

// Prints only the case name, so gtest shows the row's name in a failure message instead of the raw
// fields.
std::ostream& operator<<(std::ostream& os, const ShaperCase& c) { return os << c.name; }

class ShaperValues : public ::testing::TestWithParam<ShaperCase> {};

// Every input static, the value events at frame 0; the routine fills the block.
// Expected values are what the formulas give in single precision; where a
// documented example is a shorter decimal (0.475, -1.5142099) it is that
// value cut to fewer digits. A NaN result is checked as NaN of any payload.
TEST_P(ShaperValues, OutputMatchesToTheBit)
{
    const ShaperCase& c = GetParam();
    AudioModule module(dspFile(), c.id, 44100.0f, 8);
    module.startUp();
    for (const auto& [pin, value] : c.inputs) {
        // The whole buffer is filled so that every frame of the block reads the same input value.
        std::fill(module.buffer(pin).begin(), module.buffer(pin).end(), value);
        // A static declaration at frame 0 hands the input to the module before the block runs.
        module.sendStreaming(pin, 0, false);
    }
    // The mode goes in after the inputs; without it the mode modules would leave the output
    // unwritten and the bit check would fail.
    if (c.mode)
        module.sendInt(0, 0, *c.mode);
    module.runBlock();
    for (float y : module.buffer(c.output)) {
        // NaN expectations take this path because a bit compare would also demand one particular
        // NaN payload.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(y)) << y;
        else
            EXPECT_FLOAT_BITS(c.expected, y);
    }
}

// The rows show that modes 1, 7 and -1 all give the doubled results while mode 0 gives the plain
// one; for example, boost with x 0.5 and d 0.1 gives 0.6 under mode 0 but 0.5 under mode 1 and
// under mode -1 (with d 0.3).
INSTANTIATE_TEST_SUITE_P(Examples, ShaperValues, ::testing::Values(
    // Cubic waveshaper: x, d
    ShaperCase{"cubic_half", u"VX-WaveShaper2SDK3", {}, {{0, 0.5f}, {1, 0.1f}}, 2, 0.475000024f},
    ShaperCase{"cubic_one", u"VX-WaveShaper2SDK3", {}, {{0, 1.0f}, {1, 0.2f}}, 2, -0.6f},
    ShaperCase{"cubic_zero_drive_passes_x", u"VX-WaveShaper2SDK3", {}, {{0, 0.7310123f}, {1, 0.0f}}, 2, 0.7310123f},
    // Booster: mode, x, d
    ShaperCase{"boost", u"VX-BoosterSDK3", 0, {{1, 0.5f}, {2, 0.1f}}, 3, 0.6f},
    ShaperCase{"boost_doubled", u"VX-BoosterSDK3", 1, {{1, 0.5f}, {2, 0.1f}}, 3, 0.5f},
    ShaperCase{"boost_no_drive", u"VX-BoosterSDK3", 0, {{1, 0.5f}, {2, 0.0f}}, 3, 0.33333334f},
    ShaperCase{"boost_zero", u"VX-BoosterSDK3", 0, {{1, 0.0f}, {2, 0.3f}}, 3, 0.0f},
    ShaperCase{"boost_unity", u"VX-BoosterSDK3", 0, {{1, 1.0f}, {2, 0.3f}}, 3, 1.0f},
    ShaperCase{"boost_doubled_negative_mode", u"VX-BoosterSDK3", -1, {{1, 0.5f}, {2, 0.3f}}, 3, 0.5f},
    ShaperCase{"boost_pole", u"VX-BoosterSDK3", 0, {{1, 1.0f}, {2, -0.1f}}, 3, nan},
    // Foldback: mode, x, g
    ShaperCase{"fold", u"VX-Foldback2SDK3", 0, {{1, 1.0f}, {2, 1.0f}}, 3, 0.84216774f},
    ShaperCase{"fold_doubled", u"VX-Foldback2SDK3", 7, {{1, 1.0f}, {2, 1.0f}}, 3, 0.45489794f},
    ShaperCase{"fold_half_pi", u"VX-Foldback2SDK3", 0, {{1, 1.5707964f}, {2, 1.0f}}, 3, 1.0f},
    ShaperCase{"fold_pi", u"VX-Foldback2SDK3", 0, {{1, 3.1415927f}, {2, 1.0f}}, 3, 0.0f},
    ShaperCase{"fold_beyond_pi", u"VX-Foldback2SDK3", 0, {{1, 4.0f}, {2, 1.0f}}, 3, -1.51420999f},
    // Soft clipper: x, k
    ShaperCase{"softclip", u"VX-SoftclipSDK3", {}, {{0, 1.0f}, {1, 1.0f}}, 2, 0.9765625f},
    ShaperCase{"softclip_drive4", u"VX-SoftclipSDK3", {}, {{0, 1.0f}, {1, 4.0f}}, 2, 0.3649635f},
    ShaperCase{"softclip_zero_drive", u"VX-SoftclipSDK3", {}, {{0, 0.5f}, {1, 0.0f}}, 2, nan},
    ShaperCase{"softclip_zero_x", u"VX-SoftclipSDK3", {}, {{0, 0.0f}, {1, 3.0f}}, 2, 0.0f},
    // Waveshaper: mode, x, s, c
    ShaperCase{"wave", u"VX-WaveshaperSDK3", 0, {{1, 0.5f}, {2, 0.5f}, {3, 1.0f}}, 4, 0.75f},
    ShaperCase{"wave_doubled", u"VX-WaveshaperSDK3", 1, {{1, 0.5f}, {2, 0.5f}, {3, 1.0f}}, 4, 0.5f},
    ShaperCase{"wave_flat_shape", u"VX-WaveshaperSDK3", 0, {{1, 0.3f}, {2, 0.0f}, {3, 0.7f}}, 4, 0.3f * 0.7f},
    ShaperCase{"wave_shape_one", u"VX-WaveshaperSDK3", 0, {{1, 0.3f}, {2, 1.0f}, {3, 1.0f}}, 4, nan},
    ShaperCase{"wave_unit_x", u"VX-WaveshaperSDK3", 0, {{1, -1.0f}, {2, 0.9f}, {3, 0.25f}}, 4, -0.25f},
    ShaperCase{"wave_shape_minus_one", u"VX-WaveshaperSDK3", 0, {{1, 0.5f}, {2, -1.0f}, {3, 1.0f}}, 4, 0.0f},
    ShaperCase{"wave_infinite_x", u"VX-WaveshaperSDK3", 0, {{1, inf}, {2, 0.5f}, {3, 1.0f}}, 4, nan}),
    vxtest::CaseName());

// For each mode module, checks that pin 0 must be set before any output is written, and that the
// first mode event takes effect only from its own frame on.
TEST(Shapers, ModeModulesWriteNothingUntilTheModePinHasAValue)
{
    for (const char16_t* id : {u"VX-BoosterSDK3", u"VX-Foldback2SDK3", u"VX-WaveshaperSDK3"}) {
        AudioModule module(dspFile(), id, 44100.0f, 8);
        module.startUp();
        // The waveshaper has three inputs after the mode pin, so its output is pin 4; the booster
        // and the foldback have two, so theirs is pin 3.
        const int32_t out = id == std::u16string(u"VX-WaveshaperSDK3") ? 4 : 3;
        std::fill(module.buffer(1).begin(), module.buffer(1).end(), 0.5f);
        module.sendStreaming(1, 0, true);
        // The value 9 marks frames the module did not write; a real result for input 0.5 is never
        // expected to equal it.
        std::fill(module.buffer(out).begin(), module.buffer(out).end(), 9.0f);
        module.runBlock();
        for (float y : module.buffer(out))
            EXPECT_EQ(y, 9.0f);

        // The first mode value chooses the routine from its event time on.
        module.sendInt(0, 5, 0);
        // The mode event sits at frame 5, so frames 0 to 4 must keep the marker value and frame 5
        // must not.
        module.runBlock();
        EXPECT_EQ(module.buffer(out)[4], 9.0f);
        EXPECT_NE(module.buffer(out)[5], 9.0f);
    }
}

// Checks that the routine is picked again only on a mode-pin event; a streaming event alone leaves
// the current choice in place.
TEST(Shapers, ModeChosenOnlyWhenTheModePinChanges)
{
    AudioModule module(dspFile(), u"VX-BoosterSDK3", 44100.0f, 8);
    std::fill(module.buffer(1).begin(), module.buffer(1).end(), 0.5f);
    std::fill(module.buffer(2).begin(), module.buffer(2).end(), 0.1f);
    // Mode 1 selects the doubled routine; with x 0.5 and d 0.1 it gives 0.5, the value of the
    // boost_doubled row.
    module.sendInt(0, 0, 1);
    module.sendStreaming(1, 0, true);
    module.runBlock();
    // A streaming event alone keeps the doubled routine.
    module.sendStreaming(2, 3, true);
    module.runBlock();
    EXPECT_FLOAT_BITS(0.5f, module.buffer(3)[7]);
    // The same mode again chooses again, to the same effect.
    module.sendInt(0, 2, 1);
    module.runBlock();
    EXPECT_FLOAT_BITS(0.5f, module.buffer(3)[7]);
}

// Last streaming declaration of the output and the sleep it allows.
struct StreamingCase {
    const char* name;
    const char16_t* id;
    std::vector<std::tuple<int32_t, float, bool>> inputs; // pin, value, streaming
    int32_t output;
    bool streaming;
};

std::ostream& operator<<(std::ostream& os, const StreamingCase& c) { return os << c.name; }

class ShaperStreaming : public ::testing::TestWithParam<StreamingCase> {};

TEST_P(ShaperStreaming, DeclaresOutputAndSleep)
{
    const StreamingCase& c = GetParam();
    AudioModule module(dspFile(), c.id, 44100.0f, 8);
    // Mode modules have an integer pin 0; sending mode 0 first picks a routine, so the module
    // sends a declaration instead of waiting for a mode.
    if (module.pin(0)->dataType == gmpi::MP_INT)
        module.sendInt(0, 0, 0);
    for (const auto& [pin, value, streaming] : c.inputs) {
        std::fill(module.buffer(pin).begin(), module.buffer(pin).end(), value);
        module.sendStreaming(pin, 0, streaming);
    }
    module.runBlock();
    const auto& records = module.host().records;
    // The records are searched from the end, because the last streaming declaration in this block
    // is the one that governs sleep.
    auto last = std::find_if(records.rbegin(), records.rend(), [](const HostRecord& r) { return r.kind == HostRecord::Streaming; });
    ASSERT_NE(last, records.rend());
    EXPECT_EQ(last->pin, c.output);
    EXPECT_EQ(last->streaming, c.streaming);

    // A static output sleeps one host block length later; a streaming one never.
    module.runBlock();
    module.runBlock();
    EXPECT_EQ(module.asleep(), !c.streaming);
}

// The waveshaper rows show that a static level of 0, or of NaN, gives a static output even when x
// streams, and that a static x of -0 does too even when the level streams; otherwise a streaming x
// or a streaming level makes the output stream.
INSTANTIATE_TEST_SUITE_P(Rules, ShaperStreaming, ::testing::Values(
    StreamingCase{"cubic_static_x", u"VX-WaveShaper2SDK3", {{0, 0.5f, false}, {1, 0.3f, true}}, 2, false},
    StreamingCase{"cubic_streaming_x", u"VX-WaveShaper2SDK3", {{0, 0.5f, true}, {1, 0.3f, false}}, 2, true},
    StreamingCase{"cubic_streaming_x_zero_drive", u"VX-WaveShaper2SDK3", {{0, 0.5f, true}, {1, 0.0f, false}}, 2, true},
    StreamingCase{"boost_static_x", u"VX-BoosterSDK3", {{1, 0.5f, false}, {2, 0.3f, true}}, 3, false},
    StreamingCase{"boost_streaming_x", u"VX-BoosterSDK3", {{1, 0.5f, true}, {2, 0.3f, false}}, 3, true},
    StreamingCase{"fold_static_x", u"VX-Foldback2SDK3", {{1, 0.5f, false}, {2, 1.0f, true}}, 3, false},
    StreamingCase{"softclip_static_x", u"VX-SoftclipSDK3", {{0, 0.5f, false}, {1, 1.0f, true}}, 2, false},
    StreamingCase{"softclip_streaming_x", u"VX-SoftclipSDK3", {{0, 0.5f, true}, {1, 1.0f, false}}, 2, true},
    StreamingCase{"wave_static_zero_level", u"VX-WaveshaperSDK3", {{1, 0.5f, true}, {2, 0.5f, true}, {3, 0.0f, false}}, 4, false},
    StreamingCase{"wave_nan_level_counts_zero", u"VX-WaveshaperSDK3", {{1, 0.5f, true}, {3, nan, false}}, 4, false},
    StreamingCase{"wave_static_x_static_level", u"VX-WaveshaperSDK3", {{1, 0.5f, false}, {2, 0.5f, true}, {3, 1.0f, false}}, 4, false},
    StreamingCase{"wave_zero_x_streaming_level", u"VX-WaveshaperSDK3", {{1, -0.0f, false}, {3, 1.0f, true}}, 4, false},
    StreamingCase{"wave_static_x_streaming_level", u"VX-WaveshaperSDK3", {{1, 0.5f, false}, {3, 1.0f, true}}, 4, true},
    StreamingCase{"wave_streaming_x_static_level", u"VX-WaveshaperSDK3", {{1, 0.5f, true}, {3, 1.0f, false}}, 4, true}),
    vxtest::CaseName());

// Runs the vxhost command; its audio output is CSV with a frame column and one column per output
// pin.
TEST(ShapersCli, VxhostReproducesExamplesAndShowsUnwrittenFrames)
{
    const std::string dsp = vxtest::modulePath("VX-DSP-SDK3.sem");
    auto result = vxtest::runVxhost({"audio", dsp, "VX-WaveShaper2SDK3", "--in", "0=0.5", "--in", "1=0.1", "--frames", "2"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The cubic_half example, printed once for each of the two requested frames.
    EXPECT_EQ(result.out, "frame,pin2\n0,0.475000024\n1,0.475000024\n");

    // With no mode event the foldback writes nothing, so both frames show the --fill value 5.
    result = vxtest::runVxhost({"audio", dsp, "VX-Foldback2SDK3", "--in", "1=1", "--in", "2=1", "--frames", "2", "--fill", "5"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "frame,pin3\n0,5\n1,5\n");

    // The event at frame 1 gives pin 0 the value 1, so frame 0 keeps the fill value 5 and frame 1
    // gets the fold_doubled value for x 1 and g 1.
    result = vxtest::runVxhost({"audio", dsp, "VX-Foldback2SDK3", "--in", "1=1", "--in", "2=1", "--frames", "2", "--event", "1:0=1", "--fill", "5"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "frame,pin3\n0,5\n1,0.45489794\n");
}

// With 4-frame blocks and 12 frames, the host runs three blocks; the static x makes the output
// static at frame 0.
TEST(ShapersCli, TraceShowsStreamingAndSleep)
{
    auto result = vxtest::runVxhost({"audio", vxtest::modulePath("VX-DSP-SDK3.sem"), "VX-SoftclipSDK3", "--in", "0=0.5",
                                     "--in", "1=stream:1", "--block", "4", "--frames", "12", "--trace"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The trace shows the static declaration, the sleep request at frame 4 (one block length
    // later), and the module asleep for the remaining blocks, at frames 4 and 8.
    EXPECT_EQ(result.err, "streaming pin=2 frame=0 off\nsleep frame=4\nasleep frame=4\nasleep frame=8\n");
}

} // namespace
