/*
 * Runs every registered case under Google Benchmark and prints a markdown table with target
 * verdicts. main removes --quick and initialises the library. It then orders the cases by group
 * and records the load average. Next it registers the alone, file, copy and baseline benchmarks of
 * each case at every block size, and runs them into a Collector that keeps the fastest time per
 * key. Finally it measures each case's per-block SDK cost and hands all the figures to Table.
 * keysByName links registration to collection by mapping each benchmark name back to its case,
 * mode and frame count. Each benchmark builds its own Rig, so every mode sees the same input data.
 */
#include "bench.h"

#include "module_file.h"

#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <thread>

namespace vxbench {

// Answers the audio-host interface for the unknown and audio-host IDs and adds a reference. Any
// other ID gets MP_NOSUPPORT, with the out pointer already set to null.
int32_t QuietHost::findInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    // A null out pointer fails before anything is written.
    if (returnInterface == nullptr)
        return gmpi::MP_FAIL;
    *returnInterface = nullptr;
    if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_AUDIO_HOST) {
        *returnInterface = static_cast<gmpi::IAudioHost*>(this);
        // holdReference only counts. The host lives by value inside its Rig, so no count ever
        // frees it.
        holdReference();
        return gmpi::MP_OK;
    }
    return gmpi::MP_NOSUPPORT;
}

// Reports the block length the Rig was built with, so a module that asks sizes itself to the timed
// block.
int32_t QuietHost::queryBlockLength(int32_t* returnLength)
{
    *returnLength = length;
    return gmpi::MP_OK;
}

// Fixed at 48 kHz, the rate the biquad case's library-design baseline also assumes.
int32_t QuietHost::querySampleRate(float* returnRate)
{
    *returnRate = 48000.0f;
    return gmpi::MP_OK;
}

namespace {

// byteCount must be at most 4, the size of Event::bytes. Bytes past byteCount stay zero from the
// {} initialiser.
Event valueEvent(int32_t pin, const void* bytes, int32_t byteCount)
{
    Event event{gmpi::EVENT_PIN_SET, pin, byteCount, {}};
    std::memcpy(event.bytes, bytes, static_cast<size_t>(byteCount));
    return event;
}

} // namespace

Event intValue(int32_t pin, int32_t value) { return valueEvent(pin, &value, 4); }
Event floatValue(int32_t pin, float value) { return valueEvent(pin, &value, 4); }
// A boolean travels as a single byte, 1 or 0, so byteCount is 1 rather than 4.
Event boolValue(int32_t pin, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return valueEvent(pin, &byte, 1);
}
// Streaming start and stop carry no payload, so byteCount is 0.
Event streaming(int32_t pin, bool on)
{
    return Event{on ? gmpi::EVENT_PIN_STREAMING_START : gmpi::EVENT_PIN_STREAMING_STOP, pin, 0, {}};
}

Rig::Rig(const Creator& create, int32_t blockLength, const std::vector<InputRange>& ranges,
    const std::vector<Event>& events, bool startUp, int32_t warmUpBlocks)
    : host(blockLength)
{
    // A null object throws at once, so a Rig never exists without a plugin.
    gmpi::IMpUnknown* object = create(&host);
    if (object == nullptr)
        throw std::runtime_error("module creation failed");
    void* plugin = nullptr;
    // The creation reference is dropped right after the query. face keeps the reference the query
    // returned, and the destructor drops it.
    object->findInterface(gmpi::MP_IID_PLUGIN2, &plugin);
    object->dropReference();
    if (plugin == nullptr)
        throw std::runtime_error("module lacks IMpPlugin2");
    face = static_cast<gmpi::IMpPlugin2*>(plugin);

    // With a fixed seed, every Rig in every mode and block size gets the same buffer contents. The
    // seed runs on from pin to pin, so each pin gets a different stretch of the sequence.
    uint32_t seed = 12345;
    // Only audio pins get buffers, each maxFrames long, so any entry of blockSizes fits.
    for (const auto& pin : vxhost::pinLayout(face)) {
        if (pin.dataType != gmpi::MP_AUDIO)
            continue;
        // Over-aligned so that every rig starts its buffers on a cache line.
        std::unique_ptr<float[]> samples(new (std::align_val_t(64)) float[maxFrames]);
        // If a pin is listed twice in ranges, the last match wins.
        float low = -1.0f, high = 1.0f;
        for (const auto& range : ranges) {
            if (range.pin == pin.index) {
                low = range.low;
                high = range.high;
            }
        }
        for (int32_t i = 0; i < maxFrames; ++i) {
            // Linear congruential step. The top 24 bits scaled by 2^-24 give unit in [0, 1). For
            // example, seed >> 8 = 8388608 gives 0.5, which maps to 0 for the default [-1, 1]
            // input range.
            seed = seed * 1664525u + 1013904223u;
            const float unit = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
            // Outputs start with noise too, as a host's buffers would hold
            // earlier data (the biquad's settling watch reads them).
            samples[i] = pin.direction == gmpi::MP_IN ? low + (high - low) * unit : unit - 0.5f;
        }
        // The pointer is attached before the move. Moving the unique_ptr into buffers does not
        // move the array, so the module's pointer stays valid.
        face->attachBuffer(pin.index, samples.get());
        buffers.emplace_back(pin.index, std::move(samples));
    }
    // Start-up comes before the events and the events before the warm-up, so pin values reach a
    // running module. Warm-up blocks then run at the full block length.
    if (startUp)
        face->startUp();
    send(events);
    for (int32_t b = 0; b < warmUpBlocks; ++b)
        face->runBlock(blockLength, nullptr);
}

// Runs before the members are destroyed, so the reference is dropped while the buffers and host
// still exist.
Rig::~Rig()
{
    face->dropReference();
}

// Linear search over the audio pins. A pin that has no buffer, such as a wrong pin in a case's
// traffic or baseline, throws.
float* Rig::buffer(int32_t pin) const
{
    for (const auto& [index, samples] : buffers) {
        if (index == pin)
            return samples.get();
    }
    throw std::runtime_error("no audio pin " + std::to_string(pin));
}

// The event list is a local vector, so the events exist only for the duration of this one runBlock
// call.
void Rig::send(const std::vector<Event>& events)
{
    std::vector<gmpi::MpEvent> list(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        gmpi::MpEvent& e = list[i];
        // Zeroes every field of the event, including the fields not set below.
        e = gmpi::MpEvent{};
        e.eventType = events[i].type;
        e.pinIndex = events[i].pin;
        e.byteCount = events[i].byteCount;
        // Copies all four bytes whatever byteCount is; unused bytes are zero from valueEvent.
        std::memcpy(e.inlineData, events[i].bytes, sizeof(events[i].bytes));
        // Each event links to the next and the last to null. An empty list sends a null pointer in
        // a block of no frames.
        e.next = i + 1 < events.size() ? &list[i + 1] : nullptr;
    }
    face->runBlock(0, list.empty() ? nullptr : list.data());
}

// The function-local static is built on first use, so addCases is safe to call from other files'
// static initialisers whatever their order.
std::vector<Case>& registry()
{
    static std::vector<Case> cases;
    return cases;
}

// Returning a value lets each case file call this as the initialiser of a namespace-scope bool.
bool addCases(std::vector<Case> cases)
{
    for (auto& c : cases)
        registry().push_back(std::move(c));
    return true;
}

const std::vector<Case>& allCases()
{
    return registry();
}

namespace {

// Table sections in this order; cases keep their order within a section.
void sortCases()
{
    // A group missing from this list ranks as order.size(), after all listed groups.
    static const std::vector<std::string> order = {"Shapers", "Math", "Limiter, matrix, stereo balance",
        "Coordinate converters", "Biquad cascade", "Single audio modules"};
    auto rank = [](const Case& c) {
        return std::find(order.begin(), order.end(), c.group) - order.begin();
    };
    // stable_sort keeps the registration order within each section.
    std::stable_sort(registry().begin(), registry().end(),
        [&rank](const Case& a, const Case& b) { return rank(a) < rank(b); });
}

} // namespace

namespace {

// The memory floor of a routine's traffic: every read stream loaded once and
// every write stream stored once per frame, four frames per SSE2 vector, no
// arithmetic (extra read streams are merged with a bitwise or).
template <int Reads, int Writes>
void copyStreams(float* const* in, float* const* out, int32_t frames)
{
    // Only whole vectors of four frames are processed, so a tail of fewer than four frames would
    // be left untouched; every entry of blockSizes is a multiple of 4. The aligned loads and
    // stores need 16-byte pointers, and Rig buffers are 64-byte aligned.
    for (int32_t i = 0; i + 4 <= frames; i += 4) {
        for (int w = 0; w < Writes; ++w) {
            __m128 v;
            // With no read streams a constant is stored, so a write-only routine is still measured
            // against one store per frame.
            if constexpr (Reads == 0) {
                v = _mm_set1_ps(0.25f);
            } else {
                // Write w loads input w % Reads and ors in every Writes-th input after it. With
                // Reads 3 and Writes 2, out0 = in0|in2 and out1 = in1. With Reads 20 and Writes 4,
                // each output merges five inputs.
                v = _mm_load_ps(in[w % Reads] + i);
                for (int r = w + Writes; r < Reads; r += Writes)
                    v = _mm_or_ps(v, _mm_load_ps(in[r] + i));
            }
            _mm_store_ps(out[w] + i, v);
        }
    }
}

using CopyKernel = void (*)(float* const*, float* const*, int32_t);

// Pairs a (reads, writes) key with its instantiation for the map below.
template <int Reads, int Writes>
constexpr std::pair<std::pair<int, int>, CopyKernel> kernel()
{
    return {{Reads, Writes}, &copyStreams<Reads, Writes>};
}

// Only the listed shapes exist. A case whose traffic counts match none of them throws during
// registration, before any timing. For example, the biquad per-frame cascade reads 4 streams and
// writes 1, which selects kernel<4, 1>.
CopyKernel copyKernel(size_t reads, size_t writes)
{
    static const std::map<std::pair<int, int>, CopyKernel> kernels = {
        kernel<0, 1>(), kernel<1, 1>(), kernel<2, 1>(), kernel<3, 1>(), kernel<4, 1>(), kernel<5, 1>(),
        kernel<2, 2>(), kernel<3, 2>(), kernel<4, 2>(), kernel<20, 4>()};
    auto it = kernels.find({static_cast<int>(reads), static_cast<int>(writes)});
    if (it == kernels.end())
        throw std::runtime_error("no copy kernel for this traffic");
    return it->second;
}

std::map<std::string, std::unique_ptr<vxhost::ModuleFile>>& moduleFiles()
{
    static std::map<std::string, std::unique_ptr<vxhost::ModuleFile>> files;
    return files;
}

// Each module file is opened once per file name and stays in moduleFiles for the rest of the
// program, so the factory captured below stays usable. The returned creator gives null when
// makeInstance fails, and Rig turns that into an exception.
Creator fileCreator(const Case& c)
{
    auto& files = moduleFiles();
    auto it = files.find(c.file);
    if (it == files.end())
        it = files.emplace(c.file, std::make_unique<vxhost::ModuleFile>(std::string(VX_MODULE_DIR) + "/" + c.file)).first;
    gmpi::IMpFactory2* factory = it->second->factory();
    const std::u16string id = c.id;
    return [factory, id](gmpi::IMpUnknown* host) -> gmpi::IMpUnknown* {
        void* object = nullptr;
        if (factory->makeInstance(id.c_str(), gmpi::MP_SUB_TYPE_AUDIO, host, &object) != gmpi::MP_OK)
            return nullptr;
        return static_cast<gmpi::IMpUnknown*>(object);
    };
}

// ---- Running and collecting -------------------------------------------------

struct Key {
    size_t caseIndex;
    std::string mode;
    int32_t frames;
    bool operator<(const Key& o) const
    {
        return std::tie(caseIndex, mode, frames) < std::tie(o.caseIndex, o.mode, o.frames);
    }
};

// Filled during registration and read by Collector to map a benchmark name back to its Key.
std::map<std::string, Key>& keysByName()
{
    static std::map<std::string, Key> keys;
    return keys;
}

// Each KeepRunningBatch counts 64 iterations, and one alone call runs the routine 64 times, so the
// reported time per iteration is one routine call.
constexpr int32_t aloneBatch = 64;

void registerAll(double minTime, int repetitions)
{
    const auto& cases = allCases();
    for (size_t ci = 0; ci < cases.size(); ++ci) {
        const Case& c = cases[ci];
        std::vector<std::pair<std::string, std::function<void(benchmark::State&, int32_t)>>> modes;
        modes.emplace_back("alone", [&c](benchmark::State& state, int32_t n) {
            Rig rig(c.local, n, c.ranges, c.events, c.startUp, c.warmUpBlocks);
            // In batches, so that the call through the std::function is
            // spread over many calls of the routine.
            while (state.KeepRunningBatch(aloneBatch))
                c.alone(rig.plugin(), n, aloneBatch);
        });
        // Resolved here, at registration, so every module file is loaded before any benchmark
        // runs.
        const Creator fromFile = fileCreator(c);
        modes.emplace_back("file", [&c, fromFile](benchmark::State& state, int32_t n) {
            Rig rig(fromFile, n, c.ranges, c.events, c.startUp, c.warmUpBlocks);
            gmpi::IMpPlugin2* plugin = rig.plugin();
            for (auto _ : state)
                plugin->runBlock(n, nullptr);
        });
        // Also resolved at registration, so traffic with no matching kernel stops the program
        // before timing.
        const CopyKernel copy = copyKernel(c.traffic.reads.size(), c.traffic.writes.size());
        modes.emplace_back("copy", [&c, copy](benchmark::State& state, int32_t n) {
            Rig rig(c.local, n, c.ranges, c.events, c.startUp, c.warmUpBlocks);
            std::vector<float*> in, out;
            for (int32_t pin : c.traffic.reads)
                in.push_back(rig.buffer(pin));
            for (int32_t pin : c.traffic.writes)
                out.push_back(rig.buffer(pin));
            for (auto _ : state) {
                copy(in.data(), out.data(), n);
                // Keeps the compiler from dropping or merging the stores across iterations.
                benchmark::ClobberMemory();
            }
        });
        for (const Baseline& b : c.baselines) {
            modes.emplace_back("base:" + b.label, [&c, &b](benchmark::State& state, int32_t n) {
                Rig rig(c.local, n, c.ranges, c.events, c.startUp, c.warmUpBlocks);
                b.run(state, rig, n);
            });
        }
        // Names take the form "case/mode/frames", for example
        // "Vxbalance::processBalance/copy/256". Collector looks up this same string.
        for (auto& [mode, fn] : modes) {
            for (int32_t n : blockSizes) {
                const std::string name = c.name + "/" + mode + "/" + std::to_string(n);
                keysByName()[name] = Key{ci, mode, n};
                // Each registration gets its own copy of fn, with n bound into the lambda.
                benchmark::RegisterBenchmark(name.c_str(), [fn, n](benchmark::State& state) { fn(state, n); })
                    ->MinTime(minTime)
                    ->Repetitions(repetitions)
                    ->Unit(benchmark::kNanosecond);
            }
        }
    }
}

// Keeps the fastest repetition of every benchmark (in ns per call); prints
// one progress line per case on standard error.
class Collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Aggregate rows and failed runs are skipped, so only single repetitions feed the
            // minimum.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // Names not registered by registerAll are ignored.
            auto it = keysByName().find(run.run_name.function_name);
            if (it == keysByName().end())
                continue;
            // Thread CPU time: a shared machine takes the processor away now and
            // then, and that time is not the routine's.
            const double ns = run.GetAdjustedCPUTime(); // unit: ns
            // The first repetition inserts its time; later repetitions can only lower it.
            auto [slot, added] = best.try_emplace(it->second, ns);
            if (!added)
                slot->second = std::min(slot->second, ns);
            if (it->second.caseIndex != lastCase) {
                lastCase = it->second.caseIndex;
                std::fprintf(stderr, "  %s\n", allCases()[lastCase].name.c_str());
            }
        }
    }
    std::map<Key, double> best;

private:
    // Starts at a value no case index can take, so the first run always prints its case.
    size_t lastCase = std::numeric_limits<size_t>::max();
};

// The SDK's fixed cost per block: runBlock of a block of no frames (the same
// path as any other block) against the routine alone over no frames, on the
// same object. Batches of both alternate and the fastest batch of each
// counts, so that a busy machine disturbs the difference as little as it can.
double measureSdkOverhead(const Case& c)
{
    using Clock = std::chrono::steady_clock;
    constexpr int32_t batch = 64;
    // The block length of 64 only sizes the Rig; both timings below run blocks of no frames.
    Rig rig(c.local, 64, c.ranges, c.events, c.startUp, c.warmUpBlocks);
    gmpi::IMpPlugin2* plugin = rig.plugin();
    double bestBlock = std::numeric_limits<double>::infinity();
    double bestAlone = std::numeric_limits<double>::infinity();
    // Each trial times 64 calls of runBlock(0), then one alone call of 64 repeats over 0 frames,
    // so both halves of a trial see the same machine state.
    for (int trial = 0; trial < 3000; ++trial) {
        const auto t0 = Clock::now();
        for (int32_t r = 0; r < batch; ++r)
            plugin->runBlock(0, nullptr);
        const auto t1 = Clock::now();
        c.alone(plugin, 0, batch);
        const auto t2 = Clock::now();
        bestBlock = std::min(bestBlock, std::chrono::duration<double, std::nano>(t1 - t0).count());
        bestAlone = std::min(bestAlone, std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    // Difference of the two fastest batches, per call. For example, 3200 ns against 1280 ns gives
    // (3200 - 1280) / 64 = 30 ns per block.
    return (bestBlock - bestAlone) / batch;
}

// ---- The table -------------------------------------------------------------

std::string cpuModel()
{
    // If /proc/cpuinfo cannot be read, the loop never runs and the result is "unknown (family ,
    // model )".
    std::ifstream info("/proc/cpuinfo");
    std::string line, model = "unknown", family, modelNumber;
    while (std::getline(info, line)) {
        // Skips the colon and the space after it, so "cpu family\t: 6" yields "6".
        auto value = [&line] { return line.substr(line.find(':') + 2); };
        // Only the first match of each field counts, which is the first processor's entry. The
        // "model\t" prefix with a tab keeps "model name" from matching as the model number.
        if (line.rfind("model name", 0) == 0 && model == "unknown")
            model = value();
        else if (line.rfind("cpu family", 0) == 0 && family.empty())
            family = value();
        else if (line.rfind("model\t", 0) == 0 && modelNumber.empty())
            modelNumber = value();
    }
    return model + " (family " + family + ", model " + modelNumber + ")";
}

// The 1-, 5- and 15-minute load averages: the machine may be shared, and
// its load moves the figures.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    // The first three fields of /proc/loadavg are the 1-, 5- and 15-minute averages.
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Table keeps a reference to the collector's map, so the collector must outlive it, as it does in
// main.
class Table {
public:
    Table(const std::map<Key, double>& results, std::vector<double> sdk, std::string loadAtStart)
        : best(results), sdkCost(std::move(sdk)), loadBefore(std::move(loadAtStart))
    {
    }

    // ns per frame, NaN when not measured.
    double perFrame(size_t ci, const std::string& mode, int32_t n) const
    {
        auto it = best.find(Key{ci, mode, n});
        // Divides a block's time by its frame count. For example, 512 ns over 256 frames gives
        // 2.000 ns per frame. A missing figure prints as nan.
        return it == best.end() ? std::nan("") : it->second / n;
    }
    double perBlock(size_t ci, const std::string& mode, int32_t n) const
    {
        auto it = best.find(Key{ci, mode, n});
        return it == best.end() ? std::nan("") : it->second;
    }

    // sdkCost is indexed like allCases, because main fills it one case at a time in that order.
    double sdkOverhead(size_t ci) const { return sdkCost[ci]; }

    void print() const
    {
        const auto& cases = allCases();
        // "GCC " __VERSION__ is joined at compile time, and VX_BENCH_FLAGS must likewise be a
        // string.
        std::printf("Machine: %s, %u cores. Compiler: %s. Flags: %s\n", cpuModel().c_str(),
            std::thread::hardware_concurrency(), "GCC " __VERSION__, VX_BENCH_FLAGS);
        std::printf("Load average (1, 5, 15 minutes): %s at the start, %s at the end.\n\n", loadBefore.c_str(),
            loadAverage().c_str());
        std::printf("ns per frame of the routine alone; copy = the same streams moved without arithmetic;\n"
                    "file = runBlock of the module made from the module file; SDK = the SDK's fixed cost per\n"
                    "block: runBlock minus the routine alone, same object, blocks of no frames (fastest of\n"
                    "3000 alternating batches).\n");
        std::string group;
        for (size_t ci = 0; ci < cases.size(); ++ci) {
            const Case& c = cases[ci];
            // Cases are sorted by group, so a section header is printed whenever the group
            // changes.
            if (c.group != group) {
                group = c.group;
                std::printf("\n### %s\n\n", group.c_str());
                std::printf("| routine | 16 | 64 | 256 | 1024 | copy 256 | x copy 256 | file 256 | SDK ns/block |\n");
                std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
            }
            std::printf("| %s |", c.name.c_str());
            for (int32_t n : blockSizes)
                std::printf(" %.3f |", perFrame(ci, "alone", n));
            const double alone = perFrame(ci, "alone", 256);
            const double copy = perFrame(ci, "copy", 256);
            // The x copy column is alone / copy at 256 frames. For example, 1.5 / 0.5 prints 3.00,
            // three times the memory floor.
            std::printf(" %.3f | %.2f | %.3f | %.2f |\n", copy, alone / copy, perFrame(ci, "file", 256),
                sdkOverhead(ci));
            for (const Baseline& b : c.baselines) {
                const std::string mode = "base:" + b.label;
                std::printf("| - %s |", b.label.c_str());
                for (int32_t n : blockSizes)
                    std::printf(" %.3f |", perFrame(ci, mode, n));
                // A baseline's ratio is relative to the routine, so a value above 1 means the
                // baseline is slower.
                std::printf(" | x routine %.2f | | |\n", perFrame(ci, mode, 256) / alone);
            }
        }
        printTargets();
    }

private:
    // Index of the case of that name, or the number of cases.
    size_t caseNamed(const std::string& name) const
    {
        const auto& cases = allCases();
        size_t ci = 0;
        while (ci < cases.size() && cases[ci].name != name)
            ++ci;
        return ci;
    }

    // ns per frame at 256 frames of a ratio target's reference: the copy
    // floor of the routine's case, one of its baselines, or another routine.
    double reference(size_t ci, const std::string& against) const
    {
        // Lookup order is "copy" first, then the case's own baseline labels, then other case
        // names. A label matching both a baseline and a case therefore resolves to the baseline.
        if (against == "copy")
            return perFrame(ci, "copy", 256);
        for (const Baseline& b : allCases()[ci].baselines)
            if (b.label == against)
                return perFrame(ci, "base:" + b.label, 256);
        const size_t other = caseNamed(against);
        return other < allCases().size() ? perFrame(other, "alone", 256) : std::nan("");
    }

    static const char* verdict(bool met) { return met ? "met" : "not met"; }

    void printTargets() const
    {
        const auto& cases = allCases();
        std::printf("\n### Targets\n\n");

        // A missing figure makes the ratio NaN, and NaN <= 2.0 is false, so that case is counted
        // as above.
        int straight = 0, within = 0;
        std::string over;
        for (size_t ci = 0; ci < cases.size(); ++ci) {
            const Case& c = cases[ci];
            if (!c.straight)
                continue;
            ++straight;
            const double ratio = perFrame(ci, "alone", 256) / perFrame(ci, "copy", 256);
            if (ratio <= 2.0)
                ++within;
            else
                over += " " + c.name;
        }
        std::printf("- Straight routines within 2x of copy at 256 frames: %d of %d, %s.%s%s\n", within, straight,
            verdict(within == straight), over.empty() ? "" : " Above:", over.c_str());

        // Routine alone against a reference at 256 frames, at most the
        // given ratio. Cases not in this run are left out.
        struct RatioTarget {
            const char* routine;
            const char* against;
            double atMost;
        };
        static const RatioTarget ratioTargets[] = {
            {"Vxmath2sdk3::processMathSin", "sinf", 0.25},
            {"Vxmath2sdk3::processMathCos", "cosf", 0.25},
            {"Vxmath2sdk3::processMathTan", "tanf", 0.5},
            {"Vxmath2sdk3::processMathTanh", "tanhf", 0.5},
            {"Vxmath2sdk3::processMathExp", "expf", 0.5},
            {"Vxmath2sdk3::processMathLog", "logf", 0.5},
            {"Vxcart2polardspsdk3::processCartToPolarSigned approximate",
                "Vxcart2polardspsdk3::processCartToPolarSigned exact", 0.25},
            {"Vxcart2polardspsdk3::processCartToPolarPositive approximate",
                "Vxcart2polardspsdk3::processCartToPolarPositive exact", 0.25},
            {"Vxpolar2cartsdk3::processPolarToCartFast", "Vxpolar2cartsdk3::processPolarToCart", 0.1},
            {"Vxmatrix4xsdk3::processMatrix", "copy", 2.5},
        };
        for (const RatioTarget& t : ratioTargets) {
            const size_t ci = caseNamed(t.routine);
            if (ci == cases.size())
                continue;
            // A missing reference gives a NaN ratio, printed as "not met".
            const double ratio = perFrame(ci, "alone", 256) / reference(ci, t.against);
            std::printf("- %s at most x%.2f %s at 256 frames: x%.2f, %s.\n", t.routine, t.atMost, t.against, ratio,
                verdict(ratio <= t.atMost));
        }

        // The biquad's cascades of N sections, per call and per frame.
        std::map<int, size_t> perCall, perFrameCascade;
        for (size_t ci = 0; ci < cases.size(); ++ci) {
            const std::string& name = cases[ci].name;
            // Matches by prefix; atoi then reads the digits after it and stops at '>', so
            // "...PerBlock<8>" gives 8. Both maps are keyed by depth and iterate in ascending
            // order.
            for (const auto& [prefix, cascades] : {std::pair{"Vxbiquadsdk3::processCascadePerBlock<", &perCall},
                     std::pair{"Vxbiquadsdk3::processCascadePerSample<", &perFrameCascade}})
                if (name.rfind(prefix, 0) == 0)
                    (*cascades)[std::atoi(name.c_str() + std::strlen(prefix))] = ci;
        }
        if (!perCall.empty()) {
            std::string growth;
            // The divisor is the smallest depth present, which is the first map entry and not
            // necessarily one section.
            const double oneSection = perFrame(perCall.begin()->second, "alone", 256);
            for (const auto& [n, ci] : perCall) {
                const double alone = perFrame(ci, "alone", 256);
                char text[64];
                std::snprintf(text, sizeof text, " <%d> %.2f ns (x%.2f);", n, alone, alone / oneSection);
                growth += text;
            }
            std::printf("- Per-call cascades, ns per frame at 256 frames (x one section):%s\n", growth.c_str());
        }
        std::string design, modulated;
        bool designMet = true, modulatedMet = true;
        for (const auto& [n, ci] : perFrameCascade) {
            const double alone = perFrame(ci, "alone", 256);
            for (const Baseline& b : cases[ci].baselines) {
                // Only baselines whose label contains "library tan" are compared.
                if (b.label.find("library tan") == std::string::npos)
                    continue;
                const double ratio = perFrame(ci, "base:" + b.label, 256) / alone;
                // The ratio is baseline over routine, so the target of at least 3 means the fast
                // design runs at least three times faster.
                designMet = designMet && ratio >= 3.0;
                char text[64];
                std::snprintf(text, sizeof text, " <%d> x%.2f;", n, ratio);
                design += text;
            }
            // A per-frame depth with no per-call cascade of the same depth adds nothing to the
            // modulated line.
            auto staticCascade = perCall.find(n);
            if (staticCascade != perCall.end()) {
                const double ratio = alone / perFrame(staticCascade->second, "alone", 256);
                modulatedMet = modulatedMet && ratio <= 2.0;
                char text[64];
                std::snprintf(text, sizeof text, " <%d> x%.2f;", n, ratio);
                modulated += text;
            }
        }
        if (!design.empty())
            std::printf("- Per-frame cascades, library design against fast design at 256 frames (target x3 or "
                        "more):%s %s.\n",
                design.c_str(), verdict(designMet));
        if (!modulated.empty())
            std::printf("- Per-frame (modulated) cascade at most x2 the per-call (static) cascade of the same depth "
                        "at 256 frames:%s %s.\n",
                modulated.c_str(), verdict(modulatedMet));

        // The SDK's cost: no target, a figure per block.
        double low = std::numeric_limits<double>::infinity(), high = -low;
        // Spans all cases. With no cases, the line prints inf to -inf.
        for (size_t ci = 0; ci < cases.size(); ++ci) {
            low = std::min(low, sdkOverhead(ci));
            high = std::max(high, sdkOverhead(ci));
        }
        std::printf("- SDK cost per block (no target): %.2f to %.2f ns.\n", low, high);
    }

    const std::map<Key, double>& best;
    std::vector<double> sdkCost;
    std::string loadBefore;
};

} // namespace

} // namespace vxbench

int main(int argc, char** argv)
{
    double minTime = 0.03;
    int repetitions = 3;
    // --quick: one short repetition each (a smoke run).
    std::vector<char*> args;
    // argv[0] is kept, and --quick is removed before the library parses the remaining flags.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            minTime = 0.002;
            repetitions = 1;
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    // count and args are passed by pointer, so the library can consume its own flags from them.
    benchmark::Initialize(&count, args.data());
    // Sorting comes before registration, so the case indices stored in the keys match the order in
    // which the table prints.
    vxbench::sortCases();
    // Read before any benchmark runs, so the table can set it against the load at the end.
    const std::string loadAtStart = vxbench::loadAverage();
    vxbench::registerAll(minTime, repetitions);
    vxbench::Collector collector;
    std::fprintf(stderr, "Running %zu routines...\n", vxbench::allCases().size());
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::vector<double> sdk;
    // Measured after all benchmarks, one per case in allCases order, which is the order Table
    // indexes by.
    for (const auto& c : vxbench::allCases())
        sdk.push_back(vxbench::measureSdkOverhead(c));
    vxbench::Table(collector.best, std::move(sdk), loadAtStart).print();
    benchmark::Shutdown();
    return 0;
}
