// Benchmark harness of the audio routines. Every routine is timed three
// ways on the same input data: alone (called through a member-function
// pointer, as the SDK calls it), through runBlock of the same object (the
// SDK's per-block cost on top), and through runBlock of a module created from
// the built module file. Baselines run on the same buffers.
#pragma once

#include "mp_audio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vxbench {

inline constexpr int32_t maxFrames = 1024;
inline constexpr int32_t blockSizes[] = {16, 64, 256, 1024};

// Host interface that records nothing, so that a timed runBlock allocates
// nothing even when the module sends sleep or streaming calls.
class QuietHost final : public gmpi::IAudioHost {
public:
    explicit QuietHost(int32_t blockLength) : length(blockLength) {}
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override;
    int32_t holdReference() override { return ++refCount; }
    int32_t dropReference() override { return --refCount; }
    int32_t acceptPinValue(int32_t, int32_t, int32_t, const void*) override { return gmpi::MP_OK; }
    int32_t acceptPinStreaming(int32_t, int32_t, bool) override { return gmpi::MP_OK; }
    int32_t putToSleep() override { return gmpi::MP_OK; }
    int32_t queryBlockLength(int32_t* returnLength) override;
    int32_t querySampleRate(float* returnRate) override;

private:
    int32_t refCount = 1;
    int32_t length;
};

// Uniform input data for one audio input pin (inputs not listed get [-1, 1]).
struct InputRange {
    int32_t pin;
    float low;
    float high;
};

// A pin event sent before timing starts.
struct Event {
    int32_t type;
    int32_t pin;
    int32_t byteCount;
    uint8_t bytes[4];
};
Event intValue(int32_t pin, int32_t value);
Event floatValue(int32_t pin, float value);
Event boolValue(int32_t pin, bool value);
Event streaming(int32_t pin, bool on);

using Creator = std::function<gmpi::IMpUnknown*(gmpi::IMpUnknown* host)>;

// One module object bound to a quiet host, with a buffer of maxFrames
// frames for every audio pin, inputs filled, set-up events delivered.
class Rig {
public:
    Rig(const Creator& create, int32_t blockLength, const std::vector<InputRange>& ranges,
        const std::vector<Event>& events, bool startUp, int32_t warmUpBlocks = 0);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    gmpi::IMpPlugin2* plugin() const { return face; }
    float* buffer(int32_t pin) const;
    // Delivers events in a block of no frames (the block offset stays 0).
    void send(const std::vector<Event>& events);

private:
    QuietHost host;
    gmpi::IMpPlugin2* face = nullptr;
    std::vector<std::pair<int32_t, std::unique_ptr<float[]>>> buffers;
};

// The audio streams a routine reads and writes at every frame; the copy
// baseline moves the same streams.
struct Traffic {
    std::vector<int32_t> reads;
    std::vector<int32_t> writes;
};

// A baseline run on the case's rig in place of the routine.
struct Baseline {
    std::string label;
    std::function<void(benchmark::State&, Rig&, int32_t frames)> run;
};

// Calls the routine alone `repeats` times over frames 0 .. frames - 1.
using AloneLoop = std::function<void(gmpi::IMpPlugin2*, int32_t frames, int32_t repeats)>;

struct Case {
    std::string group;   // section of the table
    std::string name;    // Class::routine
    std::string file;    // module file name under the module directory
    std::u16string id;   // module ID in that file
    Creator local;       // the same module compiled into this program
    AloneLoop alone;     // timing loop of the routine alone
    std::vector<InputRange> ranges;
    std::vector<Event> events; // choose the routine, declare streaming
    bool startUp = false;
    int32_t warmUpBlocks = 0; // blocks run before timing (to reach a state)
    Traffic traffic;
    std::vector<Baseline> baselines;
    bool straight = true; // a straight per-frame loop (target: within 2x of copy)
};

// Adds cases at static initialisation; answers true.
bool addCases(std::vector<Case> cases);
const std::vector<Case>& allCases();

template <class Module>
Creator localCreator()
{
    return [](gmpi::IMpUnknown* host) -> gmpi::IMpUnknown* {
        auto* module = new Module();
        module->bindHost(host);
        return static_cast<gmpi::IMpPlugin2*>(module);
    };
}

// The routine alone, as the SDK calls it: through a member-function pointer
// that the compiler cannot see through (for an MpBase routine).
template <class Module>
AloneLoop aloneLoop(void (Module::*routine)(int32_t, int32_t))
{
    return [routine](gmpi::IMpPlugin2* plugin, int32_t frames, int32_t repeats) {
        auto* module = static_cast<Module*>(plugin);
        for (int32_t r = 0; r < repeats; ++r) {
            auto call = routine;
            benchmark::DoNotOptimize(call);
            (module->*call)(0, frames);
        }
    };
}

// The same for an MpBase2 routine (the block offset is 0 in the rig).
template <class Module>
AloneLoop aloneLoop(void (Module::*routine)(int32_t))
{
    return [routine](gmpi::IMpPlugin2* plugin, int32_t frames, int32_t repeats) {
        auto* module = static_cast<Module*>(plugin);
        for (int32_t r = 0; r < repeats; ++r) {
            auto call = routine;
            benchmark::DoNotOptimize(call);
            (module->*call)(frames);
        }
    };
}

// A baseline applying a library function frame by frame from one pin's
// buffer into another's (the math module's library counterparts).
template <float (*Function)(float)>
Baseline libraryFunction(std::string label, int32_t inPin, int32_t outPin)
{
    return {std::move(label), [inPin, outPin](benchmark::State& state, Rig& rig, int32_t frames) {
                const float* x = rig.buffer(inPin);
                float* y = rig.buffer(outPin);
                for (auto _ : state) {
                    for (int32_t i = 0; i < frames; ++i)
                        y[i] = Function(x[i]);
                    benchmark::ClobberMemory();
                }
            }};
}

} // namespace vxbench
