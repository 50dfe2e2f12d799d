// libFuzzer target: one input is one host session with one audio-side module
// of any loaded module file. The input picks the module, the host's sample
// rate and block length, then a sequence of host calls: events of every type
// at any frame and pin (pins the module lacks, byte counts that fit no pin),
// buffers of arbitrary float bit patterns, blocks of 0 to 4096 frames,
// buffer (re)attachment, interface queries, auxiliary calls. After each call
// the host's invariants are checked; the module is destroyed when the input
// ends.
#include "audio_host.h"
#include "fuzz_input.h"
#include "held_faces.h"
#include "module_set.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace vxfuzz;

namespace {

ModuleSet* modules = nullptr;
std::vector<const RegisteredModule*> audioModules;

constexpr int32_t maxBlock = 4096;
constexpr uint32_t canary = 0x7FA5A5A5u; // a NaN no module computes

// Values worth trying in a buffer: zeros of both signs, NaN, infinities,
// denormals, extremes.
const float specialSamples[] = {
    0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 10.0f, -10.0f, 1e-30f, -1e-30f,
    std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
    std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1.0e10f, 0.999999f,
};

const float sampleRates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f, 22050.0f, 8000.0f, 11025.0f, 384000.0f};

struct Event {
    int32_t frame;
    int32_t type;
    int32_t pin;
    int32_t byteCount;
    bool inlineBytes;
    std::vector<uint8_t> bytes;
};

class Session {
public:
    Session(FuzzInput& in, const RegisteredModule& m) : input(in), registered(m)
    {
        currentModule = m.name;
        const float rate = sampleRates[input.pick(std::size(sampleRates))];
        blockLength = 1 + static_cast<int32_t>(input.u16() % maxBlock);
        host = std::make_unique<vxhost::AudioHost>(rate, blockLength);
    }

    void run()
    {
        gmpi::IMpFactory2* factory = registered.file->factory();
        const int32_t factoryRefs = countReferences(factory);

        void* object = nullptr;
        const int32_t made = factory->makeInstance(registered.entry.id.c_str(), gmpi::MP_SUB_TYPE_AUDIO, host.get(), &object);
        checkResult("makeInstance", made);
        if (made != gmpi::MP_OK || object == nullptr)
            violated("a registered audio module could not be made", made);
        unknown = static_cast<gmpi::IMpUnknown*>(object);
        void* face = nullptr;
        checkResult("findInterface", unknown->findInterface(gmpi::MP_IID_PLUGIN2, &face));
        if (face == nullptr)
            violated("audio module without IMpPlugin2");
        plugin = static_cast<gmpi::IMpPlugin2*>(face);
        layout = vxhost::pinLayout(unknown);
        checkRecords();

        // One buffer per audio pin, attached as a host does before start-up.
        for (const vxhost::PinInfo& p : layout) {
            if (p.dataType == gmpi::MP_AUDIO) {
                pool.emplace_back(static_cast<size_t>(blockLength), 0.0f);
                checkResult("attachBuffer", plugin->attachBuffer(p.index, pool.back().data()));
            }
        }
        checkResult("startUp", plugin->startUp());
        checkRecords();

        while (!input.empty())
            step();

        // Destruction: every reference the host took is given back, and the
        // last one destroys the module, which gives back the host's.
        heldFaces.dropAll();
        plugin->dropReference();
        const int32_t remaining = unknown->dropReference();
        if (remaining != 0)
            violated("module references left after the host dropped its last", remaining);
        if (host->refCount != 1)
            violated("host references left after the module was destroyed", host->refCount - 1);
        if (countReferences(factory) != factoryRefs)
            violated("factory reference count changed by a session", countReferences(factory) - factoryRefs);
    }

private:
    static int32_t countReferences(gmpi::IMpUnknown* object)
    {
        const int32_t held = object->holdReference();
        object->dropReference();
        return held;
    }

    int32_t anyPin()
    {
        const uint8_t how = input.u8();
        if (how < 200 && !layout.empty())
            return layout[how % layout.size()].index;
        switch (how % 5) {
        case 0: return -1;
        case 1: return layout.empty() ? 0 : layout.back().index + 1;
        case 2: return std::numeric_limits<int32_t>::min();
        case 3: return std::numeric_limits<int32_t>::max();
        default: return input.i32();
        }
    }

    int32_t anyFrame()
    {
        switch (input.u8() % 8) {
        case 0: return 0;
        case 1: return -1 - static_cast<int32_t>(input.u16());
        case 2: return std::numeric_limits<int32_t>::max();
        case 3: return std::numeric_limits<int32_t>::min();
        case 4: return blockLength - 1;
        case 5: return blockLength + static_cast<int32_t>(input.u8());
        default: return static_cast<int32_t>(input.u16() % maxBlock);
        }
    }

    void queueEvent()
    {
        static const int32_t types[] = {gmpi::EVENT_PIN_SET, gmpi::EVENT_PIN_STREAMING_START,
            gmpi::EVENT_PIN_STREAMING_STOP, gmpi::EVENT_MIDI, gmpi::EVENT_ANNOUNCE_OUTPUTS};
        Event e{};
        const uint8_t kind = input.u8();
        e.type = kind % 8 < 5 ? types[kind % 8] : (kind % 8 == 5 ? 0 : input.i32());
        e.frame = anyFrame();
        e.pin = anyPin();
        // Byte counts of every pin type and of none; the value bytes are
        // inline when they fit and out of line otherwise, exactly as many
        // as the count says (so a read past them is caught).
        const uint8_t size = input.u8();
        if (size < 240) {
            e.byteCount = size % 20;
        } else if (size < 250) {
            e.byteCount = static_cast<int32_t>(input.u16() % 1024);
        } else {
            e.byteCount = -1 - static_cast<int32_t>(input.u16());
        }
        e.inlineBytes = e.byteCount >= 0 && e.byteCount <= 8 && (input.u8() & 1) != 0;
        if (e.byteCount < 0)
            e.inlineBytes = (input.u8() & 1) != 0;
        e.bytes.resize(static_cast<size_t>(std::max(e.byteCount, 0)));
        fillBytes(e.bytes);
        pending.push_back(std::move(e));
    }

    void fillBytes(std::vector<uint8_t>& bytes)
    {
        if (bytes.size() == 4 && (input.u8() & 1) != 0) {
            const float v = specialSamples[input.pick(std::size(specialSamples))];
            std::memcpy(bytes.data(), &v, 4);
        } else {
            input.bytes(bytes.data(), bytes.size());
        }
    }

    void fillBuffer()
    {
        if (pool.empty())
            return;
        std::vector<float>& buffer = pool[input.pick(pool.size())];
        switch (input.u8() % 3) {
        case 0: // raw bit patterns
            input.bytes(buffer.data(), std::min<size_t>(buffer.size(), 64) * sizeof(float));
            break;
        case 1: { // a constant special value
            std::fill(buffer.begin(), buffer.end(), specialSamples[input.pick(std::size(specialSamples))]);
            break;
        }
        default: // special values scattered
            for (int n = input.u8() % 16; n > 0; --n)
                buffer[input.u16() % buffer.size()] = specialSamples[input.pick(std::size(specialSamples))];
            break;
        }
    }

    void attach()
    {
        const int32_t pin = anyPin();
        float* buffer = nullptr;
        const uint8_t which = input.u8();
        if (which < 240 && !pool.empty())
            buffer = pool[which % pool.size()].data();
        checkResult("attachBuffer", plugin->attachBuffer(pin, buffer));
    }

    void runBlock()
    {
        const int32_t frames = static_cast<int32_t>(input.u16() % (blockLength + 1));
        std::stable_sort(pending.begin(), pending.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
        std::vector<gmpi::MpEvent> chain(pending.size());
        for (size_t i = 0; i < pending.size(); ++i) {
            const Event& e = pending[i];
            gmpi::MpEvent& out = chain[i];
            out = {};
            out.timeDelta = e.frame;
            out.eventType = e.type;
            out.pinIndex = e.pin;
            out.byteCount = e.byteCount;
            if (e.inlineBytes && !e.bytes.empty())
                std::memcpy(out.inlineData, e.bytes.data(), std::min<size_t>(e.bytes.size(), 8));
            else if (!e.inlineBytes)
                out.extraData = e.bytes.data();
            out.next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
        }
        // Frames past the block are the host's: the module must leave them.
        // An empty block still has its offset 0, whose sample a routine
        // called for no frames may read (and clamp in an input's buffer).
        const size_t blockEnd = static_cast<size_t>(std::max(frames, 1));
        for (std::vector<float>& buffer : pool)
            for (size_t i = blockEnd; i < buffer.size(); ++i)
                std::memcpy(&buffer[i], &canary, 4);
        plugin->runBlock(frames, chain.empty() ? nullptr : chain.data());
        for (std::vector<float>& buffer : pool)
            for (size_t i = blockEnd; i < buffer.size(); ++i)
                if (std::memcmp(&buffer[i], &canary, 4) != 0)
                    violated("buffer written past the block's frames", static_cast<long long>(i));
        pending.clear();
        checkRecords();
        ++host->currentBlock;
    }

    void auxiliaryCall()
    {
        const int32_t id = input.i32();
        std::vector<uint8_t> data(input.u8() % 32);
        input.bytes(data.data(), data.size());
        checkResult("auxiliaryCall", plugin->auxiliaryCall(id, static_cast<int32_t>(data.size()), data.empty() ? nullptr : data.data()));
        checkRecords();
    }

    void describePins()
    {
        void* face = nullptr;
        checkResult("findInterface", unknown->findInterface(MP_IID_PIN_INTROSPECTION, &face));
        if (face == nullptr)
            return;
        auto* pins = static_cast<IMpPinIntrospection*>(face);
        if (pins->pinCount() != static_cast<int32_t>(layout.size()))
            violated("pin count of an audio module changed", pins->pinCount());
        int32_t index = 0, type = 0, direction = 0;
        checkResult("describePin", pins->describePin(anyPin(), &index, &type, &direction));
        pins->dropReference();
    }

    // Everything the module told the host since the last check: only about
    // its own pins, streaming only for audio outputs, at frames within the
    // host's buffers (a routine called for no frames at offset 0 may name
    // the last frame of the host's block length, past a short block).
    void checkRecords()
    {
        for (const vxhost::HostRecord& r : host->records) {
            if (r.kind == vxhost::HostRecord::Sleep)
                continue;
            const auto pin = std::find_if(layout.begin(), layout.end(), [&](const vxhost::PinInfo& p) { return p.index == r.pin; });
            if (pin == layout.end())
                violated("module sent something for a pin it lacks", r.pin);
            if (pin->direction != gmpi::MP_OUT)
                violated("module sent something for an input pin", r.pin);
            if (r.kind == vxhost::HostRecord::Streaming && pin->dataType != gmpi::MP_AUDIO)
                violated("streaming declared for a pin that is not audio", r.pin);
            if (r.frame < 0 || r.frame >= blockLength)
                violated("module sent something at a frame outside the host's buffers", r.frame);
        }
        host->records.clear();
    }

    FuzzInput& input;
    const RegisteredModule& registered;
    std::unique_ptr<vxhost::AudioHost> host;
    int32_t blockLength = 1;
    gmpi::IMpUnknown* unknown = nullptr;
    gmpi::IMpPlugin2* plugin = nullptr;
    std::vector<vxhost::PinInfo> layout;
    std::vector<std::vector<float>> pool;
    std::vector<Event> pending;
    HeldFaces heldFaces;

public:
    void step()
    {
        switch (input.u8() % 12) {
        case 0:
        case 1:
        case 2: queueEvent(); break;
        case 3:
        case 4: runBlock(); break;
        case 5:
        case 6: fillBuffer(); break;
        case 7: attach(); break;
        case 8: heldFaces.query(input, unknown); break;
        case 9: heldFaces.dropOne(input); break;
        case 10: auxiliaryCall(); break;
        default: describePins(); break;
        }
    }
};

// Factory calls a host may make with any ID and subtype.
void probeFactory(FuzzInput& input, const RegisteredModule& m)
{
    gmpi::IMpFactory2* factory = m.file->factory();
    int32_t subtype = 0;
    const char16_t* id = nullptr;
    checkResult("describeModule", factory->describeModule(input.i32() % 128, &subtype, &id));
    static const std::u16string strangeIds[] = {u"", u"VX-", u"\xFFFF", std::u16string(300, u'A')};
    const std::u16string& name = (input.u8() & 1) != 0 ? m.entry.id : strangeIds[input.pick(std::size(strangeIds))];
    const int32_t askedSubtype = static_cast<int32_t>(input.u8() % 5) - 1;
    vxhost::AudioHost host(44100.0f, 64);
    void* object = nullptr;
    const int32_t made = (input.u8() & 1) != 0 ? factory->makeInstance(name.c_str(), askedSubtype, &host, &object)
                                               : factory->makeUnboundInstance(name.c_str(), askedSubtype, &object);
    checkResult("makeInstance", made);
    if ((made == gmpi::MP_OK) != (object != nullptr))
        violated("makeInstance result and object disagree", made);
    if (object != nullptr) {
        const int32_t remaining = static_cast<gmpi::IMpUnknown*>(object)->dropReference();
        if (remaining != 0)
            violated("a new module holds extra references", remaining);
    }
    if (host.refCount != 1)
        violated("host references left by a failed or dropped creation", host.refCount - 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    modules = new ModuleSet(VX_MODULE_DIR);
    audioModules = modules->ofSubtype(gmpi::MP_SUB_TYPE_AUDIO);
    if (audioModules.empty()) {
        std::fprintf(stderr, "no audio-side modules registered\n");
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t first = input.u8();
    const RegisteredModule& m = *audioModules[(first | (input.u8() << 8)) % audioModules.size()];
    if (first == 0xFF) {
        probeFactory(input, m);
        return 0;
    }
    Session session(input, m);
    session.run();
    return 0;
}
