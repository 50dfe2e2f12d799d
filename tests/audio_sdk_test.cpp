// Unit tests of the audio-side SDK layer: event dispatch, piecewise routine
// runs, changed() lifetime, streaming declarations and the sleep countdown.
#include "audio_host.h"
#include "mp_audio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A module whose routine marks the frames it writes and whose pin hook
// follows a policy set by the test.
class ProbeModule : public MpBase {
public:
    // One entry is recorded per routine call, giving the start frame and the frame count it was
    // handed, so tests can check how a block was split.
    struct Call {
        int32_t offset;
        int32_t frames;
    };
    // A snapshot of what the pin hook could see when it ran: the block offset, whether the mode
    // pin changed, its value, and whether the audio input streams.
    struct Change {
        int32_t offset;
        bool modeChanged;
        int32_t mode;
        bool inputStreaming;
    };

    // The indices 0, 1 and 2 are the pin numbers that events, attachBuffer and host records use
    // throughout the tests.
    ProbeModule()
    {
        registerPin(0, modeIn);
        registerPin(1, signalIn);
        registerPin(2, signalOut);
    }

    void onPinsChanged() override
    {
        // The snapshot is taken before any choice or declaration, so it shows the state the events
        // left.
        changes.push_back({blockOffset(), modeIn.changed(), modeIn.value(), signalIn.streaming()});
        // Until a routine is chosen the block runs nothing, so the output keeps its -7 fill.
        if (chooseOnChange)
            chooseBlockRoutine(&ProbeModule::processMark);
        if (declareOutput)
            signalOut.declareStreaming(signalIn.streaming(), -1);
        if (sleepPolicy >= 0)
            permitSleep(sleepPolicy == 1);
    }

    // Each frame in [bufferOffset, bufferOffset + sampleFrames) becomes input + 1. With the input
    // held at 0 that gives 1.0, never the -7 fill, which is how writtenFrames counts the frames
    // written.
    void processMark(int32_t bufferOffset, int32_t sampleFrames)
    {
        calls.push_back({bufferOffset, sampleFrames});
        for (int32_t i = bufferOffset; i < bufferOffset + sampleFrames; ++i)
            signalOut.buffer()[i] = signalIn.buffer()[i] + 1.0f;
    }

    bool chooseOnChange = true;
    bool declareOutput = true;
    int32_t sleepPolicy = -1; // -1: leave automatic, 0: forbid, 1: permit
    std::vector<Call> calls;
    std::vector<Change> changes;

private:
    MpControlPin<int, 0, 8> modeIn;
    AudioInPin signalIn;
    AudioOutPin signalOut;
};

// One event as a test writes it: frame becomes timeDelta, and bytes are copied inline with their
// count.
struct EventSpec {
    int32_t frame;
    int32_t type;
    int32_t pin;
    std::vector<uint8_t> bytes;
};

// The int's four bytes are copied in host byte order as the payload of a pin-set event.
EventSpec intValue(int32_t frame, int32_t pin, int32_t value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return {frame, gmpi::EVENT_PIN_SET, pin, bytes};
}

// Streaming start and stop events carry no payload.
EventSpec streamingEvent(int32_t frame, int32_t pin, bool on)
{
    return {frame, on ? gmpi::EVENT_PIN_STREAMING_START : gmpi::EVENT_PIN_STREAMING_STOP, pin, {}};
}

class AudioSdkTest : public ::testing::Test {
protected:
    static constexpr int32_t blockLength = 16;

    // The output starts at -7 so untouched frames stand out, and the host is given the same block
    // length as the buffers.
    AudioSdkTest() : host(48000.0f, blockLength), input(blockLength, 0.0f), output(blockLength, -7.0f)
    {
        module = new ProbeModule();
        EXPECT_EQ(module->bindHost(&host), gmpi::MP_OK);
        module->attachBuffer(1, input.data());
        module->attachBuffer(2, output.data());
    }
    ~AudioSdkTest() override { module->dropReference(); }

    // Runs one block; output frames the module leaves alone keep -7.
    void run(const std::vector<EventSpec>& specs, int32_t frames = blockLength)
    {
        // The output is refilled each block, so writtenFrames counts only what this block wrote.
        std::fill(output.begin(), output.end(), -7.0f);
        std::vector<gmpi::MpEvent> events(specs.size());
        for (size_t i = 0; i < specs.size(); ++i) {
            events[i] = {};
            events[i].timeDelta = specs[i].frame;
            events[i].eventType = specs[i].type;
            events[i].pinIndex = specs[i].pin;
            events[i].byteCount = static_cast<int32_t>(specs[i].bytes.size());
            std::copy(specs[i].bytes.begin(), specs[i].bytes.end(), events[i].inlineData);
            // Events are chained in spec order, and the last one ends the chain with null; the
            // vector must outlive runBlock.
            events[i].next = i + 1 < specs.size() ? &events[i + 1] : nullptr;
        }
        // The flag is cleared first, so each check sees only a sleep request made in this block.
        host.sleepRequested = false;
        // A block without events passes a null list.
        module->runBlock(frames, events.empty() ? nullptr : events.data());
        ++host.currentBlock;
    }

    int32_t writtenFrames() const
    {
        return static_cast<int32_t>(std::count_if(output.begin(), output.end(), [](float v) { return v != -7.0f; }));
    }

    vxhost::AudioHost host;
    std::vector<float> input;
    std::vector<float> output;
    ProbeModule* module;
};

TEST_F(AudioSdkTest, NothingIsWrittenBeforeARoutineIsChosen)
{
    module->chooseOnChange = false;
    run({intValue(0, 0, 1)});
    EXPECT_EQ(writtenFrames(), 0);
    EXPECT_EQ(module->changes.size(), 1u);
}

TEST_F(AudioSdkTest, RoutineRunsPiecewiseBetweenEventTimes)
{
    module->sleepPolicy = 0;
    // Worked split: the three events at frame 3 give one hook, and the one at 9 gives another.
    // Frames 0 to 2 run no routine because none is chosen yet, then the routine gets 3..9 (6
    // frames) and 9..16 (7 frames), 13 written in all.
    run({intValue(3, 0, 5), intValue(3, 0, 6), streamingEvent(3, 1, true), intValue(9, 0, 6)});

    // One pin hook per event time, seeing every event of that time.
    ASSERT_EQ(module->changes.size(), 2u);
    EXPECT_EQ(module->changes[0].offset, 3);
    EXPECT_EQ(module->changes[0].mode, 6);
    EXPECT_TRUE(module->changes[0].inputStreaming);
    EXPECT_EQ(module->changes[1].offset, 9);
    EXPECT_TRUE(module->changes[1].modeChanged) << "an equal value counts as changed";

    ASSERT_EQ(module->calls.size(), 2u);
    EXPECT_EQ(module->calls[0].offset, 3);
    EXPECT_EQ(module->calls[0].frames, 6);
    EXPECT_EQ(module->calls[1].offset, 9);
    EXPECT_EQ(module->calls[1].frames, 7);
    EXPECT_EQ(writtenFrames(), blockLength - 3);
}

TEST_F(AudioSdkTest, RoutineIsCalledForEmptyStretchesToo)
{
    module->sleepPolicy = 0;
    run({intValue(0, 0, 1)});
    module->calls.clear();
    // Frame 0 gives a zero-frame call for the stretch before the event, then one call of all 16
    // frames.
    run({intValue(0, 0, 2)}); // up to the event at frame 0, then the rest
    // Even a block of no frames calls the routine, with zero frames.
    run({}, 0);               // a block of no frames
    ASSERT_EQ(module->calls.size(), 3u);
    EXPECT_EQ(module->calls[0].frames, 0);
    EXPECT_EQ(module->calls[1].frames, blockLength);
    EXPECT_EQ(module->calls[2].frames, 0);
}

TEST_F(AudioSdkTest, ChangedHoldsOnlyAtTheEventTimeOfTheValue)
{
    module->sleepPolicy = 0;
    // The hook at frame 5 is for the streaming event only, so the mode pin no longer reads as
    // changed.
    run({intValue(0, 0, 2), streamingEvent(5, 1, true)});
    ASSERT_EQ(module->changes.size(), 2u);
    EXPECT_TRUE(module->changes[0].modeChanged);
    EXPECT_FALSE(module->changes[1].modeChanged);
}

TEST_F(AudioSdkTest, EventsNoPinTakesDoNotRunThePinHook)
{
    // Every event here is dropped, so no hook runs, no routine is chosen and nothing is written.
    run({intValue(0, 9, 1),                                   // no such pin
         {0, gmpi::EVENT_PIN_SET, 0, {1, 2}},                  // wrong byte count for an int
         {0, gmpi::EVENT_MIDI, 0, {}},                         // no pin interprets 103
         {0, gmpi::EVENT_PIN_STREAMING_START, 0, {}},          // control pins do not stream
         {0, gmpi::EVENT_PIN_SET, 1, {0, 0, 0, 0}}});          // audio pins take no values
    EXPECT_TRUE(module->changes.empty());
    EXPECT_EQ(writtenFrames(), 0);
}

TEST_F(AudioSdkTest, AnnounceEventDeclaresEveryOutputStreamingWithoutThePinHook)
{
    // The announce event makes one Streaming record for output pin 2 at the event's frame, without
    // running the pin hook.
    run({{2, gmpi::EVENT_ANNOUNCE_OUTPUTS, 0, {}}});
    EXPECT_TRUE(module->changes.empty());
    ASSERT_EQ(host.records.size(), 1u);
    EXPECT_EQ(host.records[0].kind, vxhost::HostRecord::Streaming);
    EXPECT_EQ(host.records[0].pin, 2);
    EXPECT_EQ(host.records[0].frame, 2);
    EXPECT_TRUE(host.records[0].streaming);
}

TEST_F(AudioSdkTest, PermittedSleepRunsOneBlockLengthThenSleepsAtABlockEnd)
{
    module->sleepPolicy = 1;
    // The countdown is reloaded with 16 at frame 4 and spends 12 frames here, then 4 more in the
    // next block (16 in all), and sleep is asked at that block's end.
    run({intValue(4, 0, 1)}); // static output declared at frame 4
    EXPECT_EQ(writtenFrames(), blockLength - 4);
    EXPECT_FALSE(host.sleepRequested);

    run({}); // 4 more frames spend the countdown; the rest stays unwritten
    EXPECT_EQ(writtenFrames(), 4);
    EXPECT_TRUE(host.sleepRequested);
    EXPECT_EQ(host.records.back().kind, vxhost::HostRecord::Sleep);
}

TEST_F(AudioSdkTest, ForbiddenSleepNeverSleeps)
{
    module->sleepPolicy = 0;
    run({intValue(0, 0, 1)});
    for (int block = 0; block < 4; ++block) {
        run({});
        EXPECT_EQ(writtenFrames(), blockLength);
        EXPECT_FALSE(host.sleepRequested);
    }
}

TEST_F(AudioSdkTest, AutomaticSleepWaitsUntilNoPinStreams)
{
    // With sleepPolicy -1 the input stream keeps the module awake, since the output is declared
    // streaming too.
    run({streamingEvent(0, 1, true)});
    run({});
    EXPECT_EQ(writtenFrames(), blockLength);
    EXPECT_FALSE(host.sleepRequested);

    // The input stops at frame 8: the output is declared static there,
    // which reloads the countdown with the block length.
    run({streamingEvent(8, 1, false)});
    EXPECT_FALSE(host.sleepRequested);
    run({});
    EXPECT_EQ(writtenFrames(), 8);
    EXPECT_TRUE(host.sleepRequested);
}

TEST_F(AudioSdkTest, AnEventAfterTheCountdownIsSpentResumesWriting)
{
    module->sleepPolicy = 1;
    run({intValue(0, 0, 1)});
    // The reload at frame 4 gives a fresh 16, so all 16 frames of this block are written and no
    // sleep is asked.
    run({intValue(4, 0, 2)}); // declares static again: countdown reloaded at frame 4
    EXPECT_EQ(writtenFrames(), blockLength);
    EXPECT_FALSE(host.sleepRequested);
}

TEST_F(AudioSdkTest, WakingAfterSleepRunsTheChosenRoutineAgain)
{
    module->sleepPolicy = 1;
    run({intValue(0, 0, 1)});
    run({});
    ASSERT_TRUE(host.sleepRequested);
    // A wake writes the whole block again with the routine chosen before the sleep.
    run({streamingEvent(0, 1, true)}); // the host wakes it with an event
    EXPECT_EQ(writtenFrames(), blockLength);
}

// The countdown takes the host's block length when it is reloaded, not the
// figure the host gave when the module was bound.
TEST_F(AudioSdkTest, CountdownTakesTheBlockLengthTheHostGivesAtEachReload)
{
    module->sleepPolicy = 1;
    // The length is read at reload time: 6 frames are written from frame 0, then sleep is asked.
    host.length = 6;
    run({intValue(0, 0, 1)}); // static declaration: reloaded with 6
    EXPECT_EQ(writtenFrames(), 6);
    EXPECT_TRUE(host.sleepRequested);

    // Woken by an event that declares nothing: the wake reloads it.
    host.length = 10;
    module->declareOutput = false;
    // No declaration happens, so only the wake itself reloads, now with 10.
    run({intValue(0, 0, 2)});
    EXPECT_EQ(writtenFrames(), 10);
    EXPECT_TRUE(host.sleepRequested);
}

TEST_F(AudioSdkTest, ModuleWithoutEveryBufferWritesNothing)
{
    // A null buffer on the input leaves the routine unrun, so no frame is written.
    module->attachBuffer(1, nullptr);
    module->sleepPolicy = 0;
    run({intValue(0, 0, 1)});
    EXPECT_EQ(writtenFrames(), 0);
    // Control pin 0 and the unregistered index 7 both refuse a buffer.
    EXPECT_EQ(module->attachBuffer(0, input.data()), gmpi::MP_FAIL) << "control pins take no buffer";
    EXPECT_EQ(module->attachBuffer(7, input.data()), gmpi::MP_FAIL);
}

TEST_F(AudioSdkTest, EventTimesOutOfRangeAreTakenWithinTheBlock)
{
    module->sleepPolicy = 0;
    // Worked clamp: -5 is taken at frame 0 and 99 at frame 15, and the hook at 0 gets the whole
    // block written.
    run({intValue(-5, 0, 1), intValue(99, 0, 2)});
    ASSERT_EQ(module->changes.size(), 2u);
    EXPECT_EQ(module->changes[0].offset, 0);
    EXPECT_EQ(module->changes[1].offset, blockLength - 1);
    EXPECT_EQ(writtenFrames(), blockLength);
}

TEST(AudioSdkPins, BoolPinTakesOneOrFourBytes)
{
    MpControlPin<bool, 0, 4> pin;
    const uint8_t two = 2;
    // A one-byte payload reads as true when nonzero, here 2.
    EXPECT_TRUE(pin.takeValue(1, &two));
    EXPECT_TRUE(pin.value());
    const int32_t zero = 0;
    EXPECT_TRUE(pin.takeValue(4, reinterpret_cast<const uint8_t*>(&zero)));
    EXPECT_FALSE(pin.value());
    const int32_t five = 5;
    EXPECT_TRUE(pin.takeValue(4, reinterpret_cast<const uint8_t*>(&five)));
    EXPECT_TRUE(pin.value());
    // Only payloads of one or four bytes are accepted; two bytes are refused.
    EXPECT_FALSE(pin.takeValue(2, &two));
}

TEST(AudioSdkPins, RegistrationIndexes)
{
    // Pins registered without an index are numbered in order from 0.
    struct Module : MpBase2 {
        AudioInPin a, b;
        AudioOutPin c;
        Module()
        {
            registerPin(a);
            registerPin(b);
            registerPin(c);
        }
    };
    auto* module = new Module();
    EXPECT_EQ(module->a.index(), 0);
    EXPECT_EQ(module->b.index(), 1);
    EXPECT_EQ(module->c.index(), 2);
    // Registering an already-registered pin again with an index throws std::invalid_argument.
    EXPECT_THROW(module->registerPin(1, module->a), std::invalid_argument);
    module->dropReference();
}

} // namespace
