// The single audio-side module files Vxbalance.sem and Vxvoltstodb.sem,
// driven through the test host and the vxhost command.
#include "audio_host.h"
#include "module_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using vxhost::AudioModule;
using vxhost::HostRecord;
using vxhost::ModuleFile;
using vxtest::bitsOf;
using vxtest::fromBits;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Outputs are pre-filled with this value so that any frame a routine skipped still reads -777
// afterwards.
constexpr float kSentinel = -777.0f; // output contents a routine did not write
// Frames per block for every module built in this file, unless a test passes its own length.
constexpr int32_t kBlock = 64;

using vxtest::balanceFile;
using vxtest::voltsFile;

// Fills the buffer of the given pin, input or output, so that every frame holds the same value.
void fill(AudioModule& m, int32_t pin, float value)
{
    std::fill(m.buffer(pin).begin(), m.buffer(pin).end(), value);
}

// Streaming declarations the module sent for one output pin, in order.
std::vector<HostRecord> declarations(AudioModule& m, int32_t pin)
{
    // The host keeps one record list across all blocks, so this picks out the streaming
    // declarations for the given pin in the order they were sent.
    std::vector<HostRecord> out;
    for (const HostRecord& r : m.host().records)
        if (r.kind == HostRecord::Streaming && r.pin == pin)
            out.push_back(r);
    return out;
}

// Returns the number of the block in which each sleep request was made, counting blocks from 0.
std::vector<int64_t> sleepBlocks(AudioModule& m)
{
    std::vector<int64_t> out;
    for (const HostRecord& r : m.host().records)
        if (r.kind == HostRecord::Sleep)
            out.push_back(r.block);
    return out;
}

// ---- Both files -------------------------------------------------------------

struct FileCase {
    // The expected pins as index, data type and direction; the list output further down shows
    // direction 0 as in and 1 as out.
    const char* fileName;
    const char16_t* id;
    std::vector<vxhost::PinInfo> pins;
};

// Checks that each file registers exactly one module, with subtype 0, its ID, and its pins in
// order.
TEST(SingleAudioFiles, EachRegistersItsOneModuleWithItsPinLayout)
{
    const FileCase cases[] = {
        {"Vxbalance.sem", u"VX-Balance",
            {{0, 5, 0}, {1, 5, 0}, {2, 5, 0}, {3, 5, 0}, {4, 5, 1}, {5, 5, 1}}},
        {"Vxvoltstodb.sem", u"VX-VoltsTodB", {{0, 5, 0}, {1, 5, 0}, {2, 5, 1}}},
    };
    // SCOPED_TRACE labels each failure with the file name, since both files run in one test.
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        ModuleFile file(vxtest::modulePath(c.fileName));
        const auto modules = file.modules();
        ASSERT_EQ(modules.size(), 1u);
        EXPECT_EQ(modules[0].subtype, 0);
        EXPECT_TRUE(modules[0].id == c.id);
        ASSERT_EQ(modules[0].pins.size(), c.pins.size());
        for (size_t i = 0; i < c.pins.size(); ++i) {
            EXPECT_EQ(modules[0].pins[i].index, c.pins[i].index);
            EXPECT_EQ(modules[0].pins[i].dataType, c.pins[i].dataType);
            EXPECT_EQ(modules[0].pins[i].direction, c.pins[i].direction);
        }
    }
}

// Checks that an instance made through the file's factory answers the plugin2 query with the very
// object the factory returned.
TEST(SingleAudioFiles, CreatorHandsOutThePlugin2Interface)
{
    const std::pair<const char*, const char16_t*> cases[] = {
        {"Vxbalance.sem", u"VX-Balance"}, {"Vxvoltstodb.sem", u"VX-VoltsTodB"}};
    for (const auto& [fileName, id] : cases) {
        SCOPED_TRACE(fileName);
        ModuleFile file(vxtest::modulePath(fileName));
        void* object = nullptr;
        // A status of 0 means the factory made the instance; object then holds its pointer.
        ASSERT_EQ(file.factory()->makeUnboundInstance(id, 0, &object), 0);
        ASSERT_NE(object, nullptr);
        vxhost::Ref<gmpi::IMpUnknown> unknown(static_cast<gmpi::IMpUnknown*>(object));
        auto plugin2 = vxhost::query<gmpi::IMpPlugin2>(unknown.get(), gmpi::MP_IID_PLUGIN2);
        ASSERT_TRUE(plugin2);
        // Comparing as void* shows that the query returned the same address, with no separate
        // interface object.
        EXPECT_EQ(static_cast<void*>(plugin2.get()), object);
    }
}

// ---- VX-Balance -------------------------------------------------------------

enum BalancePin { kLeft = 0, kRight = 1, kBalance = 2, kGain = 3, kLeftOut = 4, kRightOut = 5 };

// A balance module whose routine is chosen by streaming events at frame 0 of
// its first block; left, right and gain are constant 1 unless set otherwise.
std::unique_ptr<AudioModule> makeBalance(bool leftStreams = true, bool rightStreams = true, bool gainStreams = false)
{
    // Balance is always declared static, so the routine is picked only by how left, right and gain
    // stream.
    auto m = std::make_unique<AudioModule>(balanceFile(), u"VX-Balance", 44100.0f, kBlock);
    fill(*m, kLeft, 1.0f);
    fill(*m, kRight, 1.0f);
    fill(*m, kGain, 1.0f);
    // Both outputs start at the marker value, so tests can tell frames that were written from
    // frames that were not.
    fill(*m, kLeftOut, kSentinel);
    fill(*m, kRightOut, kSentinel);
    m->sendStreaming(kLeft, 0, leftStreams);
    m->sendStreaming(kRight, 0, rightStreams);
    m->sendStreaming(kBalance, 0, false);
    m->sendStreaming(kGain, 0, gainStreams);
    return m;
}

// Expected left and right gains as float bit patterns, so a check can require an exact bit match.
struct GainRow {
    float balance;
    uint32_t left;
    uint32_t right;
};

// Gains for balances 0 to 1 in steps of 0.25, measured with signal and gain both at 1.
const GainRow kGainTable[] = {
    {0.0f, 0x3F800000, 0x00000000},  // 1, 0
    {0.25f, 0x3F6C83B4, 0x3EC3EF20}, // 0.92388463, 0.38268375
    {0.5f, 0x3F351A14, 0x3F350754},  // 0.70742917, 0.70714307
    {0.75f, 0x3EC5C9E8, 0x3F6CAB8B}, // 0.38630605, 0.92449254
    {1.0f, 0x3CA395C0, 0x3F809446},  // 0.019968867, 1.0045249
};

TEST(VxBalance, GainTableAtUnitSignalAndGain)
{
    for (const GainRow& row : kGainTable) {
        SCOPED_TRACE(row.balance);
        auto m = makeBalance();
        fill(*m, kBalance, row.balance);
        m->runBlock();
        // Checking the first, second and last frames shows that the gain holds across the whole
        // block.
        for (int32_t i : {0, 1, kBlock - 1}) {
            EXPECT_FLOAT_BITS(fromBits(row.left), m->buffer(kLeftOut)[i]);
            EXPECT_FLOAT_BITS(fromBits(row.right), m->buffer(kRightOut)[i]);
        }
    }
}

// Each output is computed as (gain × signal) × gain-pin value; the ASSERT_NE lines show that the
// chosen values tell this order apart from gain × (signal × gain-pin value).
TEST(VxBalance, EachOutputIsGainTimesSignalThenTimesGainSignal)
{
    // Values for which (g x s) x gain and g x (s x gain) differ in their bits.
    const float left = 0.3f, right = 1.3f, gain = 0.33f;
    auto m = makeBalance();
    fill(*m, kBalance, 0.75f);
    fill(*m, kLeft, left);
    fill(*m, kRight, right);
    fill(*m, kGain, gain);
    m->runBlock();
    const float expectedL = (fromBits(0x3EC5C9E8) * left) * gain;
    const float expectedR = (fromBits(0x3F6CAB8B) * right) * gain;
    ASSERT_NE(bitsOf(expectedL), bitsOf(fromBits(0x3EC5C9E8) * (left * gain)));
    ASSERT_NE(bitsOf(expectedR), bitsOf(fromBits(0x3F6CAB8B) * (right * gain)));
    for (int32_t i = 0; i < kBlock; ++i) {
        EXPECT_FLOAT_BITS(expectedL, m->buffer(kLeftOut)[i]);
        EXPECT_FLOAT_BITS(expectedR, m->buffer(kRightOut)[i]);
    }
}

// At balance 0 the left gain is 1 and the right gain is 0, so each frame shows the signal times
// the gain-pin value directly.
TEST(VxBalance, SignalAndGainAreReadPerFrameAndNonFiniteValuesPassThrough)
{
    auto m = makeBalance();
    fill(*m, kBalance, 0.0f);
    auto& left = m->buffer(kLeft);
    auto& right = m->buffer(kRight);
    auto& gain = m->buffer(kGain);
    left[1] = 2.0f;
    gain[2] = 0.5f;
    // On the right side: a right gain of 0 times an infinite signal gives NaN, which the output
    // keeps.
    right[3] = kInf; // 0 x inf
    gain[4] = kNaN;
    m->runBlock();
    const auto& outL = m->buffer(kLeftOut);
    const auto& outR = m->buffer(kRightOut);
    EXPECT_FLOAT_BITS(1.0f, outL[0]);
    EXPECT_FLOAT_BITS(0.0f, outR[0]);
    EXPECT_FLOAT_BITS(2.0f, outL[1]);
    EXPECT_FLOAT_BITS(0.5f, outL[2]);
    EXPECT_FLOAT_BITS(1.0f, outL[3]);
    EXPECT_TRUE(std::isnan(outR[3]));
    EXPECT_TRUE(std::isnan(outL[4]));
    EXPECT_TRUE(std::isnan(outR[4]));
}

// Checks that balance is clamped into 0 to 1, with NaN and -inf going to 0 and +inf to 1, and that
// the clamped value is written back only at the sample where a call starts.
TEST(VxBalance, BalanceIsClampedInPlaceAtTheBlockOffsetOnly)
{
    struct Case {
        float given;
        float stored;
        const GainRow& gains;
    };
    const Case cases[] = {
        {-0.3f, 0.0f, kGainTable[0]},
        {kNaN, 0.0f, kGainTable[0]},
        {-kInf, 0.0f, kGainTable[0]},
        {1.7f, 1.0f, kGainTable[4]},
        {kInf, 1.0f, kGainTable[4]},
        {0.5f, 0.5f, kGainTable[2]},
        {1.0f, 1.0f, kGainTable[4]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The second block is cut at frame 20 by an event, so the routine
        // runs at offsets 0 and 20; every other balance sample is out of range
        // and must be neither read nor changed.
        auto m = makeBalance();
        // The first block runs at 0.25, so the second block's frame 0 (also 0.25) uses table row 1
        // on both sides.
        fill(*m, kBalance, 0.25f);
        m->runBlock();
        // Every balance sample the routine should not touch is set to -5, so any read or clamp
        // there would show up.
        fill(*m, kBalance, -5.0f);
        auto& balance = m->buffer(kBalance);
        balance[0] = 0.25f;
        balance[20] = c.given;
        balance[kBlock - 1] = kNaN;
        fill(*m, kLeftOut, kSentinel);
        fill(*m, kRightOut, kSentinel);
        // An event at frame 20 ends the first call there, so the routine reads balance at offsets
        // 0 and 20 only.
        m->sendStreaming(kRight, 20, true);
        m->runBlock();

        EXPECT_FLOAT_BITS(0.25f, balance[0]);
        EXPECT_FLOAT_BITS(c.stored, balance[20]);
        for (int32_t i = 1; i < kBlock - 1; ++i) {
            if (i != 20) {
                EXPECT_FLOAT_BITS(-5.0f, balance[i]) << "frame " << i;
            }
        }
        EXPECT_TRUE(std::isnan(balance[kBlock - 1]));

        // The balance read at each call's offset holds for the whole call.
        for (int32_t i = 0; i < kBlock; ++i) {
            // Frames 0 to 19 use the balance read at offset 0 (0.25); from frame 20 on, the
            // clamped value at 20 selects the row.
            const GainRow& g = i < 20 ? kGainTable[1] : c.gains;
            EXPECT_FLOAT_BITS(fromBits(g.left), m->buffer(kLeftOut)[i]) << "frame " << i;
            EXPECT_FLOAT_BITS(fromBits(g.right), m->buffer(kRightOut)[i]) << "frame " << i;
        }
    }
}

// A zero-frame block still delivers the pending events, so both outputs are declared, but no
// sample is written.
TEST(VxBalance, ZeroFrameBlockWritesNoOutput)
{
    auto m = makeBalance();
    fill(*m, kBalance, 0.5f);
    m->runBlock(0);
    // The events were taken (both outputs declared) but nothing was written.
    EXPECT_EQ(declarations(*m, kLeftOut).size(), 1u);
    EXPECT_EQ(declarations(*m, kRightOut).size(), 1u);
    for (int32_t i = 0; i < kBlock; ++i) {
        EXPECT_FLOAT_BITS(kSentinel, m->buffer(kLeftOut)[i]);
        EXPECT_FLOAT_BITS(kSentinel, m->buffer(kRightOut)[i]);
    }
    // The next full block then runs with balance 0.5 and writes the row-2 gains.
    m->runBlock();
    EXPECT_FLOAT_BITS(fromBits(kGainTable[2].left), m->buffer(kLeftOut)[0]);
}

// shareBuffer makes an input read from the left output's buffer, which shows that each frame
// writes the left output before it reads for the right one.
TEST(VxBalance, LeftOutputIsWrittenBeforeTheRightSideReads)
{
    // Per frame the left output is written before the right signal and the
    // gain are read for the right output: with the left output in the
    // gain's (or the right signal's) buffer, the right side sees the left
    // output of its frame.
    const float gL = fromBits(kGainTable[4].left);
    const float gR = fromBits(kGainTable[4].right);
    // With balance 1, left signal 1 and gain 0.5, the left output is gL × 1 × 0.5, and that value
    // then sits in the shared input buffer.
    const float left = (gL * 1.0f) * 0.5f;
    struct Case {
        int32_t sharedInput;
        float right;
    };
    const Case cases[] = {
        {kGain, (gR * 2.0f) * left},
        {kRight, (gR * left) * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sharedInput);
        auto m = makeBalance();
        fill(*m, kBalance, 1.0f);
        fill(*m, kGain, 0.5f);
        fill(*m, kRight, 2.0f);
        m->shareBuffer(kLeftOut, c.sharedInput);
        m->runBlock();
        for (int32_t i = 0; i < kBlock; ++i) {
            EXPECT_FLOAT_BITS(left, m->buffer(c.sharedInput)[i]) << "frame " << i;
            EXPECT_FLOAT_BITS(c.right, m->buffer(kRightOut)[i]) << "frame " << i;
        }
    }
}

// Sleep is requested only when neither signal streams, or when the gain is static and zero
// (including -0 or NaN); a tiny nonzero gain, or a streaming gain, keeps the module awake.
TEST(VxBalance, SleepRules)
{
    struct Case {
        const char* what;
        bool left, right, gainStreams;
        float gain;
        bool sleeps;
    };
    const Case cases[] = {
        {"no signal streams, gain static", false, false, false, 1.0f, true},
        {"no signal streams, gain streams", false, false, true, 1.0f, true},
        {"left streams, static gain 0", true, false, false, 0.0f, true},
        {"right streams, static gain -0", false, true, false, -0.0f, true},
        {"left streams, static gain NaN", true, false, false, kNaN, true},
        {"left streams, static gain 0.5", true, false, false, 0.5f, false},
        {"right streams, static tiny gain", false, true, false, 1e-30f, false},
        {"left streams, streaming gain at 0", true, false, true, 0.0f, false},
        {"left streams, streaming gain NaN", true, false, true, kNaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = makeBalance(c.left, c.right, c.gainStreams);
        fill(*m, kBalance, 0.0f);
        fill(*m, kGain, c.gain);
        for (int k = 0; k < 3; ++k)
            m->runBlock();
        // The outputs count as streaming, also when sleep follows.
        for (int32_t pin : {kLeftOut, kRightOut}) {
            // Both outputs get exactly one declaration, always streaming and at frame 0, whatever
            // the case.
            const auto d = declarations(*m, pin);
            ASSERT_EQ(d.size(), 1u);
            EXPECT_TRUE(d[0].streaming);
            EXPECT_EQ(d[0].frame, 0);
        }
        if (c.sleeps) {
            // Sleep mode 1: the routine fills the block, then sleep is asked.
            EXPECT_EQ(sleepBlocks(*m), std::vector<int64_t>{0});
            EXPECT_TRUE(m->asleep());
        } else {
            EXPECT_TRUE(sleepBlocks(*m).empty());
            EXPECT_FALSE(m->asleep());
        }
    }
}

TEST(VxBalance, WokenByAStreamingSignalItStaysAwake)
{
    // Nothing streams, so the module asks to sleep in block 0.
    auto m = makeBalance(false, false, false);
    m->runBlock();
    ASSERT_TRUE(m->asleep());
    // A streaming event at frame 5 wakes the module; after three more blocks there is still only
    // the block-0 sleep record, and the last frame holds gain 1 × signal 1 × gain 1.
    m->sendStreaming(kLeft, 5, true);
    fill(*m, kLeftOut, kSentinel);
    for (int k = 0; k < 3; ++k)
        m->runBlock();
    EXPECT_FALSE(m->asleep());
    EXPECT_EQ(sleepBlocks(*m).size(), 1u);
    EXPECT_FLOAT_BITS(1.0f, m->buffer(kLeftOut)[kBlock - 1]);
}

// ---- VX-VoltsTodB -----------------------------------------------------------

enum VoltsPin { kSignal = 0, kReference = 1, kLevel = 2 };

std::unique_ptr<AudioModule> makeVolts(bool signalStreams = true, bool referenceStreams = false)
{
    // By default the signal streams and the reference is static; the level output starts at the
    // marker value.
    auto m = std::make_unique<AudioModule>(voltsFile(), u"VX-VoltsTodB", 44100.0f, kBlock);
    fill(*m, kSignal, 1.0f);
    fill(*m, kReference, 1.0f);
    fill(*m, kLevel, kSentinel);
    m->sendStreaming(kSignal, 0, signalStreams);
    m->sendStreaming(kReference, 0, referenceStreams);
    return m;
}

// The floor value (per its note, 1e-6) that replaces signal and reference samples at or below
// zero.
constexpr uint32_t kFloorBits = 0x358637BD; // 1e-6

// Each case checks the level as 2 × log10(signal / reference) along with the input buffers after
// the run. Floored inputs are written back: a signal of 0 becomes 1e-6, so 2 × log10(1e-6 / 1) =
// -12.
TEST(VxVoltsTodB, LevelIsTwiceLog10OfTheRatio)
{
    struct Case {
        float signal, reference;
        uint32_t level;
        uint32_t signalAfter, referenceAfter;
    };
    // Bits of one specific NaN, used as a marker; any NaN result is then checked with isnan rather
    // than by its bits.
    const uint32_t nan = bitsOf(kNaN);
    const Case cases[] = {
        {10.0f, 1.0f, 0x40000000, bitsOf(10.0f), bitsOf(1.0f)},   // 2.0
        {0.1f, 1.0f, 0xC0000000, bitsOf(0.1f), bitsOf(1.0f)},     // -2.0
        {0.5f, 1.0f, 0xBF1A209B, bitsOf(0.5f), bitsOf(1.0f)},     // -0.60206002
        {3.0f, 3.0f, 0x00000000, bitsOf(3.0f), bitsOf(3.0f)},     // equal: 0
        {0.0f, 1.0f, 0xC1400000, kFloorBits, bitsOf(1.0f)},       // floored signal: -12
        {-2.0f, 1.0f, 0xC1400000, kFloorBits, bitsOf(1.0f)},
        {1.0f, 0.0f, 0x41400000, bitsOf(1.0f), kFloorBits},       // floored reference: 12
        {1.0f, -0.5f, 0x41400000, bitsOf(1.0f), kFloorBits},
        {kNaN, 1.0f, nan, nan, bitsOf(1.0f)},                     // NaN is not floored
        {1.0f, kNaN, nan, bitsOf(1.0f), nan},
        {kInf, 1.0f, bitsOf(kInf), bitsOf(kInf), bitsOf(1.0f)},
        {1.0f, kInf, bitsOf(-kInf), bitsOf(1.0f), bitsOf(kInf)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signal << " / " << c.reference);
        auto m = makeVolts();
        fill(*m, kSignal, c.signal);
        fill(*m, kReference, c.reference);
        m->runBlock();
        for (int32_t i = 0; i < kBlock; ++i) {
            const float level = m->buffer(kLevel)[i];
            if (c.level == nan)
                EXPECT_TRUE(std::isnan(level)) << "frame " << i;
            else
                EXPECT_FLOAT_BITS(fromBits(c.level), level) << "frame " << i;
            const float signal = m->buffer(kSignal)[i];
            if (c.signalAfter == nan)
                EXPECT_TRUE(std::isnan(signal));
            else
                EXPECT_FLOAT_BITS(fromBits(c.signalAfter), signal) << "frame " << i;
        }
        // Only the reference sample at the block offset is floored.
        const auto& reference = m->buffer(kReference);
        if (c.referenceAfter == nan)
            EXPECT_TRUE(std::isnan(reference[0]));
        else
            EXPECT_FLOAT_BITS(fromBits(c.referenceAfter), reference[0]);
        // Reference samples past the offset must keep their original bits, so only one reference
        // value is read per call.
        for (int32_t i = 1; i < kBlock; ++i)
            EXPECT_EQ(bitsOf(reference[i]), bitsOf(c.reference)) << "frame " << i;
    }
}

// Every signal frame is floored in its own buffer: 0, -1 and 1e-7 (below the floor) all become
// 1e-6 and give a level of -12.
TEST(VxVoltsTodB, SignalIsFlooredPerFrameInItsBuffer)
{
    auto m = makeVolts();
    auto& signal = m->buffer(kSignal);
    signal[0] = 10.0f;
    signal[1] = 0.0f;
    signal[2] = -1.0f;
    signal[3] = 1e-7f;
    signal[4] = 0.1f;
    m->runBlock();
    const uint32_t expectedSignal[] = {bitsOf(10.0f), kFloorBits, kFloorBits, kFloorBits, bitsOf(0.1f)};
    const uint32_t expectedLevel[] = {0x40000000, 0xC1400000, 0xC1400000, 0xC1400000, 0xC0000000};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(bitsOf(signal[i]), expectedSignal[i]) << "frame " << i;
        EXPECT_EQ(bitsOf(m->buffer(kLevel)[i]), expectedLevel[i]) << "frame " << i;
    }
}

// The streaming event at 32 starts a second call, so the reference is read at 0 (value 1) and 32
// (value 10): the level is 2 × log10(10/1) = 2 before frame 32 and 2 × log10(10/10) = 0 from then
// on.
TEST(VxVoltsTodB, ReferenceIsReadAtEachCallsOffsetOnly)
{
    auto m = makeVolts();
    fill(*m, kSignal, 10.0f);
    // The zeros would be floored if they were read; because they are never read, they stay 0.
    fill(*m, kReference, 0.0f); // floored only where it is read
    m->buffer(kReference)[0] = 1.0f;
    m->buffer(kReference)[32] = 10.0f;
    m->sendStreaming(kReference, 32, true); // a second call from frame 32
    m->runBlock();
    const auto& reference = m->buffer(kReference);
    for (int32_t i = 0; i < kBlock; ++i) {
        EXPECT_FLOAT_BITS(i < 32 ? 2.0f : 0.0f, m->buffer(kLevel)[i]) << "frame " << i;
        if (i != 0 && i != 32) {
            EXPECT_FLOAT_BITS(0.0f, reference[i]) << "frame " << i;
        }
    }
    EXPECT_FLOAT_BITS(1.0f, reference[0]);
    EXPECT_FLOAT_BITS(10.0f, reference[32]);
}

// Signal 10: frame 0 writes level 2 onto reference[0], so later frames give 2 × log10(10/2).
// Signal 0.5: frame 0 writes -0.60206 there, which frame 1 floors to 1e-6 before dividing.
TEST(VxVoltsTodB, ReferenceAtTheOffsetIsFlooredAndReadForEveryFrame)
{
    // With the output in the reference's buffer, frame 0's level lands on
    // the reference sample at the offset, which every later frame floors
    // and divides by.
    struct Case {
        float signal;
        float atOffset; // the reference sample at the offset afterwards
    };
    const Case cases[] = {
        {10.0f, 2.0f},                // 2 log10(10 / 1); later frames 2 log10(10 / 2)
        {0.5f, fromBits(kFloorBits)}, // -0.60206 is floored by frame 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        auto m = makeVolts();
        fill(*m, kSignal, c.signal);
        fill(*m, kReference, 1.0f);
        m->shareBuffer(kLevel, kReference);
        m->runBlock();
        // Matches the module's float order: log10f of the ratio first, then times 2.
        const float later = log10f(c.signal / c.atOffset) * 2.0f;
        EXPECT_FLOAT_BITS(c.atOffset, m->buffer(kReference)[0]);
        for (int32_t i = 1; i < kBlock; ++i)
            EXPECT_FLOAT_BITS(later, m->buffer(kReference)[i]) << "frame " << i;
    }
}

// A zero-frame block leaves every buffer unchanged, with no flooring and no level written, but the
// output declaration is still sent.
TEST(VxVoltsTodB, ZeroFrameBlockChangesNoBuffer)
{
    auto m = makeVolts();
    fill(*m, kSignal, 0.0f);
    fill(*m, kReference, 0.0f);
    m->runBlock(0);
    EXPECT_EQ(declarations(*m, kLevel).size(), 1u);
    for (int32_t i = 0; i < kBlock; ++i) {
        EXPECT_FLOAT_BITS(0.0f, m->buffer(kSignal)[i]);
        EXPECT_FLOAT_BITS(0.0f, m->buffer(kReference)[i]);
        EXPECT_FLOAT_BITS(kSentinel, m->buffer(kLevel)[i]);
    }
}

// The level is declared streaming whenever the signal or the reference streams, and static only
// when both are static.
TEST(VxVoltsTodB, OutputStreamsWhileEitherInputStreams)
{
    const std::tuple<bool, bool, bool> cases[] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& [signalStreams, referenceStreams, declared] : cases) {
        SCOPED_TRACE(testing::Message() << signalStreams << referenceStreams);
        auto m = makeVolts(signalStreams, referenceStreams);
        m->runBlock();
        const auto d = declarations(*m, kLevel);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].streaming, declared);
        EXPECT_EQ(d[0].frame, 0);
    }
}

TEST(VxVoltsTodB, SleepsOneHostBlockAfterBothInputsStop)
{
    auto m = makeVolts(true, true);
    fill(*m, kSignal, 10.0f);
    m->runBlock();
    m->runBlock();
    ASSERT_TRUE(sleepBlocks(*m).empty());

    // Both stop at frame 10 of block 2; the routine runs on for one host
    // block length (to frame 10 of block 3) and sleep is asked at its end.
    m->sendStreaming(kSignal, 10, false);
    m->sendStreaming(kReference, 10, false);
    fill(*m, kLevel, kSentinel);
    m->runBlock();
    const auto d = declarations(*m, kLevel);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FALSE(d[1].streaming);
    EXPECT_EQ(d[1].block, 2);
    EXPECT_EQ(d[1].frame, 10);
    EXPECT_FLOAT_BITS(2.0f, m->buffer(kLevel)[kBlock - 1]);
    EXPECT_TRUE(sleepBlocks(*m).empty());

    fill(*m, kLevel, kSentinel);
    m->runBlock();
    // In block 3 the routine writes frames 0 to 9 (64 frames after frame 10 of block 2) and stops
    // there, leaving the marker in the rest; sleep is requested in this block.
    for (int32_t i = 0; i < kBlock; ++i)
        EXPECT_FLOAT_BITS(i < 10 ? 2.0f : kSentinel, m->buffer(kLevel)[i]) << "frame " << i;
    EXPECT_EQ(sleepBlocks(*m), std::vector<int64_t>{3});
    EXPECT_TRUE(m->asleep());
}

TEST(VxVoltsTodB, SleepCountdownTakesTheHostsCurrentBlockLength)
{
    // Created while the host runs 8-frame blocks, then run in 4-frame ones:
    // the static declaration at frame 0 loads the countdown with 4, so sleep
    // is asked at the end of the first block.
    auto m = std::make_unique<AudioModule>(voltsFile(), u"VX-VoltsTodB", 44100.0f, 8);
    // Changing the host length after creation shows that the countdown uses the length current at
    // the declaration, 4, not the 8 in effect at construction.
    m->host().length = 4;
    fill(*m, kSignal, 10.0f);
    fill(*m, kReference, 1.0f);
    fill(*m, kLevel, kSentinel);
    m->sendStreaming(kSignal, 0, false);
    m->sendStreaming(kReference, 0, false);
    m->runBlock(4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_BITS(2.0f, m->buffer(kLevel)[i]) << "frame " << i;
    EXPECT_EQ(sleepBlocks(*m), std::vector<int64_t>{0});
    EXPECT_EQ(m->host().records.back().kind, HostRecord::Sleep);
    EXPECT_EQ(m->host().records.back().frame, 4); // the end of the short block
    EXPECT_TRUE(m->asleep());
}

TEST(VxVoltsTodB, OneStreamingInputKeepsItAwake)
{
    auto m = makeVolts(true, true);
    m->runBlock();
    // With only the signal set static, the reference still streams, so four blocks pass with no
    // sleep request and the last declaration is streaming.
    m->sendStreaming(kSignal, 0, false);
    for (int k = 0; k < 4; ++k)
        m->runBlock();
    EXPECT_TRUE(sleepBlocks(*m).empty());
    EXPECT_TRUE(declarations(*m, kLevel).back().streaming);
}

// ---- vxhost -------------------------------------------------------------------

TEST(SingleAudioVxhost, ListShowsTheOneModuleOfEachFile)
{
    // Each list line is subtype, ID, and the pins as index:type:direction, separated by tabs.
    const std::pair<const char*, const char*> cases[] = {
        {"Vxbalance.sem", "0\tVX-Balance\t0:5:in 1:5:in 2:5:in 3:5:in 4:5:out 5:5:out"},
        {"Vxvoltstodb.sem", "0\tVX-VoltsTodB\t0:5:in 1:5:in 2:5:out"},
    };
    for (const auto& [fileName, line] : cases) {
        const auto result = vxtest::runVxhost({"list", vxtest::modulePath(fileName)});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(vxtest::lines(result.out), std::vector<std::string>{line});
    }
}

TEST(SingleAudioVxhost, AudioReproducesLevelsAndGains)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"Vxvoltstodb.sem", "VX-VoltsTodB", "--in", "0=stream:0.5", "--in", "1=1", "--frames", "2"},
            {"frame,pin2", "0,-0.60206002", "1,-0.60206002"}},
        {{"Vxvoltstodb.sem", "VX-VoltsTodB", "--in", "0=stream:0", "--in", "1=1", "--frames", "1"},
            {"frame,pin2", "0,-12"}},
        {{"Vxbalance.sem", "VX-Balance", "--in", "0=stream:1", "--in", "1=stream:1", "--in", "2=1", "--in", "3=1",
             "--frames", "1"},
            {"frame,pin4,pin5", "0,0.0199688673,1.00452495"}},
    };
    for (const Case& c : cases) {
        // The first argument of each case is the file name, which is turned into a path; the
        // remaining arguments pass through as given.
        std::vector<std::string> args = {"audio", vxtest::modulePath(c.args[0])};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const auto result = vxtest::runVxhost(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(vxtest::lines(result.out), c.lines);
    }
}

} // namespace
