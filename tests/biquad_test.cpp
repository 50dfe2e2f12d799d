// "VX-BiQuadSDK3" driven through the test host: the cascade routines bit for
// bit against the reference model, the flush cadence, the settling watch,
// the hold and sleep, and vxhost runs.
#include "audio_host.h"
#include "biquad_reference.h"
#include "module_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Every Rig runs 64-frame blocks, and frame counts across the tests are multiples of this, e.g. 8
// * kBlock = 512 frames in the vxhost runs.
constexpr int32_t kBlock = 64;
constexpr float kRate = 48000.0f;
// Serves both as a poisoned input sample and as a Q value whose floor is tested.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// FirstOffset is the first of seven q-offset pins, FirstOffset + 0 to + 6. Depth d runs d + 1
// sections and reads its offset from FirstOffset + d - 1, so depth 0 reads none.
enum Pin : int32_t { Type = 0, Signal = 1, Frequency = 2, Q = 3, Gain = 4, Out = 5, Depth = 6, FirstOffset = 7 };

// The test signal is indexed by absolute frame, so consecutive blocks continue it without a seam.
// Its amplitude stays within 0.7.
float sig(int64_t n)
{
    return static_cast<float>(0.5 * std::sin(0.3 * static_cast<double>(n)) + 0.2 * std::cos(1.7 * static_cast<double>(n)));
}

// A started module of the biquad at 48 kHz with 64-frame blocks, plus helpers that fill its pin
// buffers and run the reference over the same buffers.
struct Rig {
    // Passing false leaves the module unstarted, for the lifecycle tests.
    explicit Rig(bool start = true) : module(file, u"VX-BiQuadSDK3", kRate, kBlock)
    {
        if (start)
            module.startUp();
    }

    // Returns the module's own buffer, so writes feed its inputs directly and reads see its output
    // in place.
    std::vector<float>& buf(int32_t pin) { return module.buffer(pin); }

    // Static parameter buffers; the frequency pin holds Hz / 10.
    void fillParams(float frequency, float q, float gain)
    {
        buf(Frequency).assign(kBlock, frequency);
        buf(Q).assign(kBlock, q);
        buf(Gain).assign(kBlock, gain);
    }

    // Frames are numbered from firstFrame, so calling this with block * kBlock gives a continuous
    // signal.
    void fillSignal(int64_t firstFrame)
    {
        for (int32_t i = 0; i < kBlock; ++i)
            buf(Signal)[i] = sig(firstFrame + i);
    }

    // The reference cascade over the module's current input buffers.
    void refCall(biquadref::Cascade& ref, std::vector<float>& expected, int offset, int count)
    {
        // The reference keeps its filter state between calls, so its calls must follow the
        // module's own call sequence and split points. Otherwise the states drift apart and the
        // bits differ.
        ref.call(buf(Signal).data(), buf(Frequency).data(), buf(Q).data(), buf(Gain).data(), expected.data(), offset, count);
    }

    // Searches from the newest record, so the latest record of that kind wins. Returns nullptr
    // when the host logged none.
    const vxhost::HostRecord* lastRecord(vxhost::HostRecord::Kind kind) const
    {
        const auto& records = const_cast<Rig*>(this)->module.host().records;
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }

    // Declared before module, and members initialise in declaration order, so file is already
    // built when the constructor passes it to module.
    vxhost::ModuleFile file{vxtest::modulePath("VX-DSP-SDK3.sem")};
    vxhost::AudioModule module;
};

// Frames 0 .. count - 1 equal bit for bit; reports the first difference only.
void expectFramesBits(const std::vector<float>& expected, const std::vector<float>& actual, int count = kBlock)
{
    // Only the first mismatch is reported, because later frames usually all differ once the states
    // diverge.
    for (int i = 0; i < count; ++i) {
        if (vxtest::bitsOf(expected[i]) != vxtest::bitsOf(actual[i])) {
            ADD_FAILURE() << "frame " << i << ": expected " << expected[i] << " got " << actual[i];
            return;
        }
    }
}

// Shows that a variant reference really gives different bits from the model, which proves a case
// can tell two behaviours apart. b must be at least as long as a.
bool framesDiffer(const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (vxtest::bitsOf(a[i]) != vxtest::bitsOf(b[i]))
            return true;
    return false;
}

// Covers 8 types × 8 depths × static/modulated, which is 128 fresh rigs of three blocks each.
TEST(BiquadCascade, MatchesReferenceForEveryTypeDepthAndFlavour)
{
    for (int32_t type = 0; type <= 7; ++type) {
        for (int32_t depth = 0; depth <= 7; ++depth) {
            for (bool modulated : {false, true}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " depth " << depth << (modulated ? " modulated" : " static"));
                Rig r;
                biquadref::Cascade ref;
                ref.type = type;
                // Depth pin values 0 to 7 map to 1 to 8 sections.
                ref.sections = depth + 1;
                // Streaming parameter pins select the per-frame routine, and static ones the
                // per-call routine.
                ref.perSample = modulated;
                r.module.sendInt(Type, 0, type);
                r.module.sendInt(Depth, 0, depth);
                // Sends 0.05, 0.10, …, 0.35 to the seven offset pins. Only the one at depth - 1
                // matters, which gives 0.05 × depth; for example, depth 3 reads FirstOffset + 2,
                // which holds 0.15.
                for (int32_t j = 0; j < 7; ++j)
                    r.module.sendFloat(FirstOffset + j, 0, 0.05f * static_cast<float>(j + 1));
                ref.qOffset = depth >= 1 ? 0.05f * static_cast<float>(depth) : 0.0f;
                r.module.sendStreaming(Signal, 0, true);
                for (int32_t pin : {Frequency, Q, Gain})
                    r.module.sendStreaming(pin, 0, modulated);

                // Block 0 runs plainly, block 1 is split by an event, and block 2 checks that the
                // state carried correctly across the split.
                for (int64_t block = 0; block < 3; ++block) {
                    // Parameters move from frame to frame; a per-call routine
                    // takes those of its first frame.
                    for (int32_t i = 0; i < kBlock; ++i) {
                        // n is the absolute frame. Frequency sweeps 20 to 180 on the Hz / 10 pin,
                        // Q sweeps 0 to 0.2, and gain sweeps -1.2 to 1.2.
                        const double n = static_cast<double>(block * kBlock + i);
                        r.buf(Frequency)[i] = static_cast<float>(100.0 + 80.0 * std::sin(0.05 * n));
                        r.buf(Q)[i] = static_cast<float>(0.1 + 0.1 * std::sin(0.07 * n));
                        r.buf(Gain)[i] = static_cast<float>(1.2 * std::sin(0.03 * n));
                    }
                    r.fillSignal(block * kBlock);
                    std::vector<float> expected(kBlock);
                    if (block == 1) {
                        // An event splits the block into two calls.
                        r.module.sendFloat(FirstOffset + std::max(depth - 1, 0), 20, 0.3f);
                        // The reference is split at frame 20 as the module is, with the new offset
                        // applied only from the second call.
                        r.refCall(ref, expected, 0, 20);
                        if (depth >= 1)
                            ref.qOffset = 0.3f;
                        r.refCall(ref, expected, 20, kBlock - 20);
                    } else {
                        r.refCall(ref, expected, 0, kBlock);
                    }
                    // The reference reads the same input buffers before the module runs, and the
                    // module writes only Out.
                    r.module.runBlock();
                    expectFramesBits(expected, r.buf(Out));
                }
            }
        }
    }
}

// Each routine's scaling by ten and floor of q, each case chosen so that the
// other precision would give a different output.
TEST(BiquadCascade, ParameterPrecisionPerRoutine)
{
    // Each case names the routine it targets. frequency, q and gain are pin values, scaled by ten
    // inside the design.
    const struct {
        const char* what;
        int32_t type, depth;
        bool modulated;
        float frequency, q, gain, offset;
    } cases[] = {
        {"per-frame, one section, Q 0 floors at 0.1f", 2, 0, true, 100.0f, 0.0f, 0.0f, 0.0f},
        {"per-frame, five sections, NaN Q floors at 0.1f", 2, 4, true, 100.0f, kNaN, 0.0f, 0.0f},
        {"per-frame, eight sections, 10Q below the offset", 2, 7, true, 100.0f, 0.03f, 0.0f, 0.5f},
        {"per-call, two sections, 10Q below the offset", 2, 1, false, 100.0f, 0.03f, 0.0f, 0.5f},
        {"per-call, three sections, Q 0", 2, 2, false, 100.0f, 0.0f, 0.0f, 0.0f},
        {"per-call, four sections, Q 0 floors at 0.1", 2, 3, false, 100.0f, 0.0f, 0.0f, 0.0f},
        {"per-call, eight sections, NaN Q floors at 0.1", 2, 7, false, 100.0f, kNaN, 0.0f, 0.0f},
        {"per-call, three sections, f and g times 10.0f", 5, 2, false, 33.3f, 0.0707f, 0.77f, 0.0f},
        {"per-call, four sections, f and g times 10.0 in double", 5, 3, false, 33.3f, 0.0707f, 0.77f, 0.0f},
        {"per-frame, six sections, f and g times 10.0f", 5, 5, true, 33.3f, 0.0707f, 0.77f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        // ref models the module, and other is identical except for the one precision choice under
        // test.
        biquadref::Cascade ref, other;
        for (biquadref::Cascade* m : {&ref, &other}) {
            m->type = c.type;
            m->sections = c.depth + 1;
            m->perSample = c.modulated;
            m->qOffset = c.offset;
        }
        // wide marks the per-call routines with four or more sections, and other is given the
        // opposite setting of wideOverride.
        const bool wide = !c.modulated && c.depth >= 3;
        other.wideOverride = wide ? 0 : 1;
        r.module.sendInt(Type, 0, c.type);
        r.module.sendInt(Depth, 0, c.depth);
        // With depth 0 there is no offset pin to send to, and every depth-0 case has an offset of
        // 0.
        if (c.depth >= 1)
            r.module.sendFloat(FirstOffset + c.depth - 1, 0, c.offset);
        r.module.sendStreaming(Signal, 0, true);
        for (int32_t pin : {Frequency, Q, Gain})
            r.module.sendStreaming(pin, 0, c.modulated);
        r.fillParams(c.frequency, c.q, c.gain);
        bool otherDiffers = false;
        // Eight blocks give small rounding differences time to show in the output bits.
        for (int64_t block = 0; block < 8; ++block) {
            r.fillSignal(block * kBlock);
            std::vector<float> expected(kBlock), otherExpected(kBlock);
            r.refCall(ref, expected, 0, kBlock);
            r.refCall(other, otherExpected, 0, kBlock);
            // Once a difference is found, the short circuit skips further comparisons.
            otherDiffers = otherDiffers || framesDiffer(expected, otherExpected);
            r.module.runBlock();
            expectFramesBits(expected, r.buf(Out));
        }
        // This checks the case list itself: a case that both precisions pass proves nothing.
        EXPECT_TRUE(otherDiffers) << "the case does not tell the precisions apart";
    }
}

// The per-frame sections add s1 before subtracting a1 y, the per-call ones
// after; cases where the two orders round differently within 16 blocks.
TEST(BiquadCascade, SectionArithmeticOrderPerFlavour)
{
    const struct {
        int32_t type, depth;
        bool modulated;
        float frequency, q;
    } cases[] = {
        {5, 7, false, 0.01f, 0.0707f},
        {5, 7, true, 0.01f, 0.0707f},
        {1, 3, true, 0.1f, 1.0f},
        {1, 7, false, 0.1f, 0.0707f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " depth " << c.depth << (c.modulated ? " per frame" : " per call"));
        Rig r;
        biquadref::Cascade ref, other;
        for (biquadref::Cascade* m : {&ref, &other}) {
            m->type = c.type;
            m->sections = c.depth + 1;
            m->perSample = c.modulated;
        }
        // other takes the arithmetic order of the opposite flavour: 0 for the per-frame cases, 1
        // for the per-call ones.
        other.orderOverride = c.modulated ? 0 : 1;
        r.module.sendInt(Type, 0, c.type);
        r.module.sendInt(Depth, 0, c.depth);
        r.module.sendStreaming(Signal, 0, true);
        for (int32_t pin : {Frequency, Q, Gain})
            r.module.sendStreaming(pin, 0, c.modulated);
        // The low frequencies, 0.01 and 0.1 on the Hz / 10 pin, are where the two orders round
        // apart.
        r.fillParams(c.frequency, c.q, 0.6f);
        bool otherDiffers = false;
        for (int64_t block = 0; block < 16; ++block) {
            r.fillSignal(block * kBlock);
            std::vector<float> expected(kBlock), otherExpected(kBlock);
            r.refCall(ref, expected, 0, kBlock);
            r.refCall(other, otherExpected, 0, kBlock);
            otherDiffers = otherDiffers || framesDiffer(expected, otherExpected);
            r.module.runBlock();
            expectFramesBits(expected, r.buf(Out));
        }
        EXPECT_TRUE(otherDiffers) << "the case does not tell the orders apart";
    }
}

TEST(BiquadCascade, ModulatedGainIsFollowedFrameByFrame)
{
    Rig r;
    // perCall keeps the reference's default flavour, so it takes the gain of frame 0 only.
    biquadref::Cascade ref, perCall;
    ref.type = perCall.type = 5;
    ref.perSample = true;
    r.module.sendInt(Type, 0, 5);
    r.module.sendStreaming(Signal, 0, true);
    // A single streaming parameter pin is enough to select the per-frame routine.
    r.module.sendStreaming(Gain, 0, true); // frequency and Q static
    r.fillParams(100.0f, 0.1f, 0.0f);
    for (int32_t i = 0; i < kBlock; ++i)
        r.buf(Gain)[i] = 0.02f * static_cast<float>(i) - 0.6f;
    r.fillSignal(0);
    std::vector<float> expected(kBlock), onceAtStart(kBlock);
    r.refCall(ref, expected, 0, kBlock);
    r.refCall(perCall, onceAtStart, 0, kBlock);
    r.module.runBlock();
    expectFramesBits(expected, r.buf(Out));
    // Proves that the gain ramp actually reached the output, rather than being sampled once.
    EXPECT_TRUE(framesDiffer(onceAtStart, r.buf(Out)));
}

// Calls are counted, not blocks: the flush runs on the 3rd, 15th and 27th
// call whatever the block sizes, event splits and empty calls (the SDK calls
// the routine for the empty stretch before an event at frame 0).
TEST(BiquadCascade, NonFiniteStateFlushedOnItsCadence)
{
    Rig r;
    r.module.sendInt(Depth, 0, 1);
    r.module.sendStreaming(Signal, 0, true);
    r.fillParams(100.0f, 0.0707f, 0.0f);
    // Gives the first flush call after call: 3 for calls below 3, then 15, 27, …. For example,
    // call 3 gives 15 and call 14 gives 15, while call 15 gives 27.
    auto nextFlush = [](int call) { return call < 3 ? 3 : 3 + 12 * ((call - 3) / 12 + 1); };
    int call = 0;
    // The last call expected to output NaN. For example, NaN injected at call 4 stays through call
    // 14, and the flush at call 15 clears it before filtering.
    int poisonedUntil = 0;
    // Popped from the back, so injections happen from calls 2, 4 and 16. The call-2 injection is
    // poisoned only through call 2, since call 3 flushes.
    std::vector<int> injectFrom = {16, 4, 2}; // NaN into the first non-empty call from these on
    int64_t frame = 0;
    // Thirty calls cover the flushes at calls 3, 15 and 27.
    for (int block = 0; call < 30; ++block) {
        // Block sizes vary over 1 to 64 frames: block 0 has 1, block 1 has 38 and block 2 has 12.
        const int32_t frames = 1 + (block * 37) % kBlock;
        // Every third block longer than one frame gets an event at its midpoint, which makes two
        // calls.
        const int32_t split = (block % 3 == 0 && frames > 1) ? frames / 2 : -1;
        r.fillSignal(frame);
        std::vector<std::pair<int32_t, int32_t>> calls; // (offset, count)
        // Block 0's frame-0 event is the Depth sent before the loop. Every fifth block from block
        // 2 gets an offset event at frame 0, which causes an empty call.
        if (block == 0 || block % 5 == 2) {
            if (block != 0)
                r.module.sendFloat(FirstOffset, 0, 0.0f);
            calls.push_back({0, 0});
        }
        if (split > 0) {
            r.module.sendFloat(FirstOffset, split, 0.0f);
            calls.push_back({0, split});
            calls.push_back({split, frames - split});
        } else {
            calls.push_back({0, frames});
        }
        std::vector<bool> expectNaN;
        for (const auto& [offset, count] : calls) {
            ++call;
            // An empty call has no frame to poison, so the injection moves to the next non-empty
            // call.
            if (!injectFrom.empty() && call >= injectFrom.back() && count > 0) {
                injectFrom.pop_back();
                r.buf(Signal)[offset] = kNaN;
                poisonedUntil = nextFlush(call) - 1;
            }
            // Empty calls are counted and get an entry too, but have no frames to check.
            expectNaN.push_back(call <= poisonedUntil);
        }
        // Runs a block of only frames frames, with all buffers read and written from frame 0.
        r.module.runBlock(frames);
        for (size_t k = 0; k < calls.size(); ++k) {
            const auto [offset, count] = calls[k];
            for (int32_t i = offset; i < offset + count; ++i)
                ASSERT_EQ(expectNaN[k], std::isnan(r.buf(Out)[i])) << "block " << block << " frame " << i;
        }
        frame += frames;
    }
    // All three injections must have found a non-empty call within the 30 calls.
    EXPECT_TRUE(injectFrom.empty());
}

TEST(BiquadCascade, DepthOutsideRangeKeepsTheRoutineChosenBefore)
{
    // 8 and -1 lie just outside the valid depths 0 to 7, on either side.
    for (int32_t depth : {8, -1}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        // After startUp alone: one per-frame section.
        {
            Rig r;
            biquadref::Cascade ref;
            // Sections stay at the reference's default, with the per-frame flavour as after
            // startUp.
            ref.perSample = true;
            r.module.sendInt(Depth, 0, depth);
            r.module.sendStreaming(Signal, 0, true);
            r.fillParams(100.0f, 0.0707f, 0.0f);
            for (int64_t block = 0; block < 2; ++block) {
                r.fillSignal(block * kBlock);
                std::vector<float> expected(kBlock);
                r.refCall(ref, expected, 0, kBlock);
                r.module.runBlock();
                expectFramesBits(expected, r.buf(Out));
            }
        }
        // After a valid depth: its routine keeps running.
        {
            Rig r;
            biquadref::Cascade ref;
            // Matches depth 2. The parameter pins are static, so this is the per-call flavour.
            ref.sections = 3;
            r.module.sendInt(Depth, 0, 2);
            r.module.sendStreaming(Signal, 0, true);
            r.fillParams(100.0f, 0.0707f, 0.0f);
            for (int64_t block = 0; block < 2; ++block) {
                r.fillSignal(block * kBlock);
                std::vector<float> expected(kBlock);
                if (block == 1) {
                    // The out-of-range depth at frame 10 only splits the block, so the reference
                    // runs straight across the split with the same routine.
                    r.module.sendInt(Depth, 10, depth);
                    r.refCall(ref, expected, 0, 10);
                    r.refCall(ref, expected, 10, kBlock - 10);
                } else {
                    r.refCall(ref, expected, 0, kBlock);
                }
                r.module.runBlock();
                expectFramesBits(expected, r.buf(Out));
            }
        }
        // Static signal: nothing written while the output has not settled.
        {
            Rig r;
            r.module.sendInt(Depth, 0, depth);
            // Signal is never declared streaming, and Out is prefilled so that any write would
            // show.
            r.buf(Signal).assign(kBlock, 1.0f);
            r.buf(Out).assign(kBlock, 0.5f);
            for (int block = 0; block < 3; ++block) {
                r.module.runBlock();
                for (float v : r.buf(Out))
                    ASSERT_EQ(0.5f, v);
            }
        }
    }
}

TEST(BiquadCascade, StartUpAloneRunsOnePerFrameSection)
{
    Rig r;
    biquadref::Cascade ref;
    ref.perSample = true;
    // Parameters are static and no event is sent, yet startUp alone picked the per-frame
    // single-section routine.
    r.fillParams(100.0f, 0.0707f, 0.0f);
    r.fillSignal(0);
    std::vector<float> expected(kBlock);
    r.refCall(ref, expected, 0, kBlock);
    r.module.runBlock(); // no event at all
    expectFramesBits(expected, r.buf(Out));
}

// The settling watch, modelled: the hold starts at the first call whose
// previous output ended on two equal frames or came within 1e-6 of x.
struct SettleRun {
    // holdBlock stays -1 if no hold came within maxBlocks. held is the value the module should
    // hold, and lastBeforeHold is the reference's last output just before it.
    int holdBlock = -1;
    double held = 0.0;
    double lastBeforeHold = 0.0;
};

// The low shelf's gain at 0 Hz over a cascade, from the reference design.
double shelfGain(const biquadref::Cascade& ref, float frequency, float q, float gain)
{
    // Design type 6 is the low shelf, and the scaling and floor of q below follow the module's.
    biquadref::Coeffs c{};
    // q is scaled by ten in float before widening, then floored at 0.1 as the module does.
    const double qq = static_cast<double>(q * 10.0f);
    biquadref::design(6, ref.fs, static_cast<double>(frequency * 10.0f), qq > 0.1 ? qq : 0.1,
        static_cast<double>(gain * 10.0f), c);
    // A biquad's gain at 0 Hz is H(1) = (b0 + b1 + b2) / (1 + a1 + a2). Identical sections
    // multiply, so a section gain of 2 over three sections gives 8.
    const double section = ((c.b0 + c.b1) + c.b2) / ((1.0 + c.a1) + c.a2);
    double g = 1.0;
    for (int k = 0; k < ref.sections; ++k)
        g *= section;
    return g;
}

double expectedHold(const biquadref::Cascade& ref, double x, double last, float frequency, float q, float gain)
{
    // Types outside 0 to 7 fall through to a held silence of 0.0.
    const int32_t type = ref.type;
    if (type == 0 || type == 4 || type == 5 || type == 7)
        return x;
    if (type >= 1 && type <= 3)
        return last;
    if (type == 6)
        return x * shelfGain(ref, frequency, q, gain);
    return 0.0;
}

// Streams a signal for two blocks, then holds the signal static at x and
// runs whole blocks until the module holds, checking every frame.
SettleRun streamThenSettle(Rig& r, biquadref::Cascade& ref, float x, int maxBlocks)
{
    SettleRun run;
    r.module.sendInt(Type, 0, ref.type);
    r.module.sendInt(Depth, 0, ref.sections - 1);
    r.module.sendStreaming(Signal, 0, true);
    // Starts at zero, and then holds the previous block's output when the watch is checked.
    std::vector<float> expected(kBlock, 0.0f);
    for (int block = 0; block < maxBlocks; ++block) {
        if (block < 2) {
            r.fillSignal(block * kBlock);
            r.refCall(ref, expected, 0, kBlock);
        } else {
            // From block 2 the signal is static at x, which is what lets the watch engage.
            if (block == 2)
                r.module.sendStreaming(Signal, 0, false);
            r.buf(Signal).assign(kBlock, x);
            // before is the second-to-last frame of the previous output, and ref.last is its last
            // frame. The two comparisons test that they are equal.
            const double before = static_cast<double>(expected[kBlock - 2]);
            const bool stopped = !(ref.last < before) && !(ref.last > before);
            // The difference is taken in double, rounded to float and compared with 1e-6 written
            // as a float.
            const bool reached = std::fabs(static_cast<float>(static_cast<double>(x) - ref.last)) < 9.99999997e-7f;
            if (stopped || reached) {
                run.holdBlock = block;
                run.lastBeforeHold = ref.last;
                // The hold's parameters are read from frame 0 of the static buffers.
                run.held = expectedHold(ref, x, ref.last, r.buf(Frequency)[0], r.buf(Q)[0], r.buf(Gain)[0]);
                // On a hold, the reference's states are zeroed and its last output becomes the
                // held value, as in the module. This is why a later resume starts from rest.
                expected.assign(kBlock, static_cast<float>(run.held));
                for (double& s : ref.state)
                    s = 0.0;
                ref.last = run.held;
            } else {
                r.refCall(ref, expected, 0, kBlock);
            }
        }
        r.module.runBlock();
        expectFramesBits(expected, r.buf(Out));
        // Stops right after the hold block, so callers continue from the first block after it.
        if (run.holdBlock >= 0)
            break;
    }
    return run;
}

TEST(BiquadSettling, StaticOneIntoLowPassHoldsExactlyOneAndSleeps)
{
    Rig r;
    biquadref::Cascade ref;
    ref.sections = 2;
    r.fillParams(200.0f, 0.0707f, 0.0f);
    const SettleRun run = streamThenSettle(r, ref, 1.0f, 100);
    // At least one block with the static signal must be filtered before the watch can pass.
    ASSERT_GE(run.holdBlock, 3) << "the filter should run before it settles";
    // The low pass holds x itself, so 1.0 exactly rather than the near-1 filtered value.
    EXPECT_EQ(1.0, run.held);
    const vxhost::HostRecord* declared = r.lastRecord(vxhost::HostRecord::Streaming);
    ASSERT_NE(nullptr, declared);
    EXPECT_EQ(run.holdBlock, declared->block);
    EXPECT_EQ(Out, declared->pin);
    // The static declaration for Out is recorded in the hold block itself.
    EXPECT_EQ(kBlock - 1, declared->frame); // the call's last frame
    EXPECT_FALSE(declared->streaming);
    EXPECT_EQ(nullptr, r.lastRecord(vxhost::HostRecord::Sleep));

    // One more block of the hold, then the host is asked for sleep.
    r.module.runBlock();
    for (float v : r.buf(Out))
        ASSERT_EQ(1.0f, v);
    const vxhost::HostRecord* sleep = r.lastRecord(vxhost::HostRecord::Sleep);
    ASSERT_NE(nullptr, sleep);
    EXPECT_EQ(run.holdBlock + 1, sleep->block);
    EXPECT_TRUE(r.module.asleep());
}

// Types 0, 4, 5 and 7 hold the input; 1, 2 and 3 their own settled output;
// 6 the input times the shelf's gain at 0 Hz (0 here).
TEST(BiquadSettling, HoldValuePerType)
{
    for (int32_t type = 0; type <= 7; ++type) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        Rig r;
        biquadref::Cascade ref;
        ref.type = type;
        ref.sections = 2;
        // A gain of 0.6 on the pin, with x at 0, makes only types 1 to 3 hold a nonzero value.
        r.fillParams(200.0f, 0.0707f, 0.6f);
        // The low frequency settles slowly, so this allows up to 400 blocks.
        const SettleRun run = streamThenSettle(r, ref, 0.0f, 400);
        ASSERT_GE(run.holdBlock, 3);
        // The output was near 0 but not exactly: holding x and holding it differ.
        ASSERT_NE(0.0f, static_cast<float>(run.lastBeforeHold));
        // Type 6 holds its gain times 0, which is 0.
        const double want = (type == 1 || type == 2 || type == 3) ? run.lastBeforeHold : 0.0;
        EXPECT_EQ(want, run.held);
        r.module.runBlock();
        for (float v : r.buf(Out))
            ASSERT_EQ(vxtest::bitsOf(static_cast<float>(want)), vxtest::bitsOf(v));
    }
}

// A static signal from the start passes the watch at once (the output buffer
// and the last output are both 0): the low shelf must still hold its gain
// times the input, not the 0 it has not filtered.
TEST(BiquadSettling, LowShelfStaticFromTheStartHoldsItsGainTimesTheInput)
{
    for (int sections : {1, 3}) {
        SCOPED_TRACE(testing::Message() << sections << " sections");
        Rig r;
        biquadref::Cascade ref;
        ref.type = 6;
        ref.sections = sections;
        r.fillParams(200.0f, 0.0707f, 0.6f); // +6 dB
        r.buf(Signal).assign(kBlock, 0.5f);
        r.module.sendInt(Type, 0, 6);
        r.module.sendInt(Depth, 0, sections - 1);
        // The signal is static from the first block, so the first runBlock already holds.
        r.module.sendStreaming(Signal, 0, false);
        r.module.runBlock();
        const double want = 0.5 * shelfGain(ref, 200.0f, 0.0707f, 0.6f);
        // About +6 dB per section (the gain word approximates 10^(g/20)).
        const double nominal = 0.5 * std::pow(10.0, 6.0 * sections / 20.0);
        // Checks that the reference gain is plausible, to within 10 % of the nominal value.
        EXPECT_NEAR(want, nominal, 0.1 * nominal);
        for (float v : r.buf(Out))
            ASSERT_EQ(vxtest::bitsOf(static_cast<float>(want)), vxtest::bitsOf(v));
    }
}

TEST(BiquadSettling, ResumingAfterHoldStartsFromRest)
{
    Rig r;
    biquadref::Cascade ref;
    ref.sections = 3;
    r.fillParams(200.0f, 0.0707f, 0.0f);
    const SettleRun run = streamThenSettle(r, ref, 1.0f, 100);
    ASSERT_GE(run.holdBlock, 0);
    r.module.runBlock(); // the hold's last block; then asleep
    ASSERT_TRUE(r.module.asleep());
    // Asleep, the module does not process this block.
    r.module.runBlock(); // not run

    // Streaming the signal again wakes the module.
    r.module.sendStreaming(Signal, 0, true);
    r.fillSignal(1000);
    std::vector<float> expected(kBlock);
    r.refCall(ref, expected, 0, kBlock); // the reference's states are zero after the hold
    r.module.runBlock();
    expectFramesBits(expected, r.buf(Out));
    biquadref::Coeffs c;
    // Designs the same low pass the module used, to predict the first frame from rest.
    biquadref::design(0, kRate, static_cast<double>(200.0f * 10.0f), static_cast<double>(0.0707f * 10.0f), 0.0, c);
    const double u = static_cast<double>(r.buf(Signal)[0]);
    // With zero states each section outputs b0 times its input, so the first frame is b0 applied
    // three times, multiplied in this nesting order.
    EXPECT_FLOAT_BITS(static_cast<float>(c.b0 * (c.b0 * (c.b0 * u))), r.buf(Out)[0]);
    const vxhost::HostRecord* declared = r.lastRecord(vxhost::HostRecord::Streaming);
    ASSERT_NE(nullptr, declared);
    // Out is declared streaming again once filtering resumes.
    EXPECT_TRUE(declared->streaming);
}

// A pin event while the signal stays static: the held output still in the
// buffer passes the watch at once, and the hold goes on without filtering.
TEST(BiquadSettling, StaticEventDuringHoldResumesTheHold)
{
    Rig r;
    biquadref::Cascade ref;
    ref.sections = 2;
    r.fillParams(200.0f, 0.0707f, 0.0f);
    const SettleRun run = streamThenSettle(r, ref, 1.0f, 100);
    ASSERT_GE(run.holdBlock, 0);
    r.module.runBlock();
    ASSERT_TRUE(r.module.asleep());

    // An offset event at frame 30 wakes the sleeping module while the signal stays at 1.0.
    r.module.sendFloat(FirstOffset, 30, 0.2f);
    r.module.runBlock();
    for (float v : r.buf(Out))
        ASSERT_EQ(1.0f, v);
    const vxhost::HostRecord* declared = r.lastRecord(vxhost::HostRecord::Streaming);
    ASSERT_NE(nullptr, declared);
    EXPECT_FALSE(declared->streaming);
    // The static declaration again falls on the block's last frame.
    EXPECT_EQ(kBlock - 1, declared->frame);
}

TEST(BiquadTypes, TypeOutsideRangeOutputsSilenceAndRestartsFromRest)
{
    for (int32_t type : {8, -1}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        Rig r;
        biquadref::Cascade ref;
        ref.type = type;
        ref.sections = 3;
        // Depth 2 gives three sections, matching ref.sections.
        r.module.sendInt(Depth, 0, 2);
        r.module.sendInt(Type, 0, 0);
        r.module.sendStreaming(Signal, 0, true);
        r.fillParams(100.0f, 0.0707f, 0.0f);
        // Filter first, so that the state is not at rest when the type changes.
        ref.type = 0;
        std::vector<float> expected(kBlock);
        r.fillSignal(0);
        r.refCall(ref, expected, 0, kBlock);
        r.module.runBlock();
        expectFramesBits(expected, r.buf(Out));

        // From here the type is out of range. The reference is not run for these blocks.
        r.module.sendInt(Type, 0, type);
        for (int64_t block = 1; block < 3; ++block) {
            r.fillSignal(block * kBlock);
            // Prefilled with 0.5, so the zeros checked below prove the module wrote silence.
            r.buf(Out).assign(kBlock, 0.5f);
            r.module.runBlock();
            for (float v : r.buf(Out))
                ASSERT_EQ(vxtest::bitsOf(0.0f), vxtest::bitsOf(v));
        }
        // Back to a valid type: the filter starts from rest.
        biquadref::Cascade fresh;
        fresh.type = 3;
        fresh.sections = 3;
        fresh.countdown = 10; // calls 1 to 3 happened; the 3rd flushed
        r.module.sendInt(Type, 0, 3);
        r.fillSignal(3 * kBlock);
        r.refCall(fresh, expected, 0, kBlock);
        r.module.runBlock();
        expectFramesBits(expected, r.buf(Out));
    }
}

TEST(BiquadTypes, TypeOutsideRangeWithStaticSignalHoldsSilence)
{
    Rig r;
    // 12 lies outside the valid types 0 to 7.
    r.module.sendInt(Type, 0, 12);
    r.buf(Signal).assign(kBlock, 0.75f);
    r.buf(Out).assign(kBlock, 0.5f);
    r.module.runBlock(); // not settled: silence from the cascade
    for (float v : r.buf(Out))
        ASSERT_EQ(0.0f, v);
    r.module.runBlock(); // two equal outputs: hold silence
    for (float v : r.buf(Out))
        ASSERT_EQ(0.0f, v);
    const vxhost::HostRecord* declared = r.lastRecord(vxhost::HostRecord::Streaming);
    ASSERT_NE(nullptr, declared);
    EXPECT_FALSE(declared->streaming);
    r.module.runBlock();
    // As after any hold, sleep follows one more block.
    EXPECT_TRUE(r.module.asleep());
}

// Without startUp the sample rate is 0 and the design yields NaN; the module
// still runs without fault.
TEST(BiquadLifecycle, ProcessingBeforeStartUpGivesNaNWithoutFault)
{
    Rig r(false);
    r.module.sendStreaming(Signal, 0, true);
    r.fillParams(100.0f, 0.0707f, 0.0f);
    // Every frame of all three blocks is NaN, not only those after the first block.
    for (int64_t block = 0; block < 3; ++block) {
        r.fillSignal(block * kBlock);
        r.module.runBlock();
        for (float v : r.buf(Out))
            ASSERT_TRUE(std::isnan(v));
    }
}

TEST(BiquadLifecycle, NothingWrittenBeforeStartUpOrEvent)
{
    Rig r(false);
    r.fillSignal(0);
    r.buf(Out).assign(kBlock, 0.5f);
    // Neither startUp nor any event has run, so Out keeps its 0.5.
    r.module.runBlock();
    for (float v : r.buf(Out))
        ASSERT_EQ(0.5f, v);
}

// One run per depth and flavour; the type steps through 0 to 7, one block each.
TEST(BiquadVxhost, RunsEveryTypeAndDepthStaticAndModulated)
{
    const std::string file = vxtest::modulePath("VX-DSP-SDK3.sem");
    for (int depth = 0; depth <= 7; ++depth) {
        for (bool modulated : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << (modulated ? " modulated" : " static"));
            // --set 6 fixes the Depth pin. Pins 1 to 4 get static values or streams, depending on
            // modulated.
            std::vector<std::string> args = {"audio", file, "VX-BiQuadSDK3", "--set", "6=" + std::to_string(depth),
                "--in", "1=sine:440:0.5", "--in", modulated ? "2=stream:100" : "2=100", "--in",
                modulated ? "3=stream:0.0707" : "3=0.0707", "--in", modulated ? "4=sine:30:1.2" : "4=0.6",
                "--frames", std::to_string(8 * kBlock)};
            // An event at each block start sets pin 0, the type, so each of the eight blocks runs
            // a different type.
            for (int type = 0; type <= 7; ++type) {
                args.push_back("--event");
                args.push_back(std::to_string(type * kBlock) + ":0=" + std::to_string(type));
            }
            const vxtest::CommandResult result = vxtest::runVxhost(args);
            ASSERT_EQ(0, result.status) << result.err;
            const std::vector<std::string> rows = vxtest::lines(result.out);
            // One header row plus one row per frame.
            ASSERT_EQ(static_cast<size_t>(8 * kBlock + 1), rows.size());
            EXPECT_EQ("frame,pin5", rows[0]);
            int nonZero = 0;
            for (size_t i = 1; i < rows.size(); ++i) {
                // The output value is the text after the first comma.
                const double v = std::stod(rows[i].substr(rows[i].find(',') + 1));
                ASSERT_TRUE(std::isfinite(v)) << rows[i];
                nonZero += v != 0.0;
            }
            // Allows at most 15 frames that are exactly zero across the run.
            EXPECT_GT(nonZero, 8 * kBlock - 16);
        }
    }
}

TEST(BiquadVxhost, StaticOneIntoLowPassTracesHoldAndSleep)
{
    // Both a zeroed and a prefilled output buffer must produce the same trace.
    for (const char* fill : {"0", "0.5"}) {
        SCOPED_TRACE(testing::Message() << "output buffer filled with " << fill);
        const vxtest::CommandResult result = vxtest::runVxhost({"audio", vxtest::modulePath("VX-DSP-SDK3.sem"),
            "VX-BiQuadSDK3", "--in", "1=1.0", "--in", "2=100", "--in", "3=0.0707", "--fill", fill, "--frames",
            "1024", "--trace"});
        ASSERT_EQ(0, result.status) << result.err;
        const std::vector<std::string> trace = vxtest::lines(result.err);
        std::vector<std::string> told;
        // The module's words, without the blocks not run and vxhost's notes
        // on the control pins left without a value.
        for (const std::string& line : trace)
            if (line.rfind("asleep", 0) != 0 && line.rfind("vxhost: note: ", 0) != 0)
                told.push_back(line);
        // Exactly three messages: streaming on, streaming off and sleep.
        ASSERT_EQ(3u, told.size()) << result.err;
        EXPECT_EQ("streaming pin=5 frame=0 on", told[0]);
        // Declared static at a block's last frame, asleep after one more block.
        long declaredAt = -1, sleptAt = -1;
        ASSERT_EQ(1, std::sscanf(told[1].c_str(), "streaming pin=5 frame=%ld off", &declaredAt)) << told[1];
        ASSERT_EQ(1, std::sscanf(told[2].c_str(), "sleep frame=%ld", &sleptAt)) << told[2];
        EXPECT_EQ(kBlock - 1, declaredAt % kBlock);
        // For example, a declaration at frame 127 gives sleep at frame 192: the next block starts
        // at 128, and sleep comes one block later.
        EXPECT_EQ(declaredAt + 1 + kBlock, sleptAt);
        const std::vector<std::string> rows = vxtest::lines(result.out);
        ASSERT_EQ(1025u, rows.size());
        // The last frame is the held 1.0 exactly, printed as 1.
        EXPECT_EQ("1023,1", rows.back());
    }
}

} // namespace
