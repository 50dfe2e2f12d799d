// Running out of memory inside a host call. This executable replaces
// operator new with one that can fail the Nth allocation; each call is run
// once to count its allocations and then once for every N up to the last,
// with the Nth failing. Nothing may be thrown back to the host. Linux only:
// there the module files allocate through this executable's operator new,
// while a Windows module file carries a runtime of its own.
#include "audio_host.h"
#include "gui_host.h"
#include "module_file.h"
#include "runtime_clock.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace {

struct AllocationFault {
    bool armed = false;
    int64_t allocations = 0; // while armed
    int64_t frees = 0;       // while armed
    int64_t failAt = 0;      // 1-based; 0 fails none
    bool onward = false;     // every allocation from failAt on fails too
};
AllocationFault fault;

void* allocate(std::size_t size)
{
    if (fault.armed) {
        ++fault.allocations;
        if (fault.allocations == fault.failAt || (fault.onward && fault.failAt > 0 && fault.allocations > fault.failAt))
            throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release(void* p) noexcept
{
    if (p != nullptr && fault.armed)
        ++fault.frees;
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

// Runs call with allocation number failAt failing (0: none), and with
// onward every later one too; answers how many allocations it asked for.
// Keep test assertions out of call.
int64_t runArmed(int64_t failAt, const std::function<void()>& call, bool onward = false)
{
    struct Disarm {
        ~Disarm() { fault.armed = false; }
    } disarm;
    fault = {true, 0, 0, failAt, onward};
    call();
    return fault.allocations;
}

// ---- The factory ---------------------------------------------------------------

TEST(AllocationFailure, CreatingAnyModuleAnswersMinusOneAndFreesWhatItBuilt)
{
    for (const std::string& fileName : vxtest::moduleFileNames()) {
        const vxhost::ModuleFile file(vxtest::modulePath(fileName));
        for (const vxhost::ModuleEntry& entry : file.modules()) {
            SCOPED_TRACE(fileName + " " + std::string(entry.id.begin(), entry.id.end()));
            vxhost::AudioHost audioHost(48000.0f, 16);
            vxhost::GuiHost guiHost;
            gmpi::IMpUnknown* host = entry.subtype == gmpi::MP_SUB_TYPE_AUDIO
                ? static_cast<gmpi::IMpUnknown*>(&audioHost)
                : static_cast<gmpi::IMpUnknown*>(static_cast<gmpi::IGuiHost*>(&guiHost));
            const std::function<int32_t(void**)> ways[] = {
                [&](void** out) { return file.factory()->makeInstance(entry.id.c_str(), entry.subtype, host, out); },
                [&](void** out) { return file.factory()->makeUnboundInstance(entry.id.c_str(), entry.subtype, out); },
            };
            for (const auto& make : ways) {
                void* object = nullptr;
                int32_t result = gmpi::MP_FAIL;
                const int64_t count = runArmed(0, [&] { result = make(&object); });
                ASSERT_EQ(result, gmpi::MP_OK);
                static_cast<gmpi::IMpUnknown*>(object)->dropReference();
                ASSERT_GT(count, 0) << "the module file does not allocate through this executable";

                for (int64_t n = 1; n <= count; ++n) {
                    object = reinterpret_cast<void*>(1);
                    result = gmpi::MP_OK;
                    runArmed(n, [&] { result = make(&object); });
                    EXPECT_EQ(result, gmpi::MP_FAIL) << "allocation " << n << " of " << count;
                    EXPECT_EQ(object, nullptr) << "allocation " << n;
                    EXPECT_EQ(fault.allocations - 1, fault.frees) << "allocation " << n << ": not all freed";
                }
                EXPECT_EQ(audioHost.refCount, 1);
                EXPECT_EQ(guiHost.refCount, 1);
            }
        }
    }
}

// ---- A GUI host -----------------------------------------------------------------

// Leaves allocations uncounted and unfailed while the host does its own work.
class HostAllocations {
public:
    HostAllocations() : wasArmed(fault.armed) { fault.armed = false; }
    ~HostAllocations() { fault.armed = wasArmed; }
    HostAllocations(const HostAllocations&) = delete;
    HostAllocations& operator=(const HostAllocations&) = delete;

private:
    bool wasArmed;
};

// What a module sent: a pin value, or a redraw request (pin -1, no bytes).
using Sent = std::pair<int32_t, std::vector<uint8_t>>;

// A host of either GUI subtype that records everything a module sends. Its
// own allocations are neither counted nor failed: every allocation of a
// call is the module's.
class RecordingGuiHost final : public gmpi::IGuiHost, public gmpi::IGuiHost2, public gmpi::ICompositedHost {
public:
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override
    {
        *returnInterface = nullptr;
        if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_GUI_HOST)
            *returnInterface = static_cast<gmpi::IGuiHost*>(this);
        else if (iid == gmpi::MP_IID_GUI_HOST2)
            *returnInterface = static_cast<gmpi::IGuiHost2*>(this);
        else if (iid == gmpi::MP_IID_COMPOSITED_HOST)
            *returnInterface = static_cast<gmpi::ICompositedHost*>(this);
        else
            return gmpi::MP_NOSUPPORT;
        ++refCount;
        return gmpi::MP_OK;
    }
    int32_t holdReference() override { return ++refCount; }
    int32_t dropReference() override { return --refCount; }
    int32_t acceptPinValue(int32_t pinIndex, int32_t, int32_t byteCount, const void* data) override
    {
        HostAllocations host;
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.emplace_back(pinIndex, std::vector<uint8_t>(bytes, bytes + (byteCount > 0 ? byteCount : 0)));
        return gmpi::MP_OK;
    }
    int32_t invalidateArea(const gmpi::MpRect*) override
    {
        HostAllocations host;
        sent.emplace_back(-1, std::vector<uint8_t>());
        return gmpi::MP_OK;
    }

    int32_t refCount = 1;
    std::vector<Sent> sent;
};

// ---- The growing logic gates ---------------------------------------------------

using vxtest::guiFile;

struct Gate {
    const char16_t* id;
    bool isAnd;
    std::vector<uint8_t> trueValue; // as the host stores it
};

class GrowingGate {
public:
    explicit GrowingGate(const Gate& gate) : trueValue(gate.trueValue), falseValue(gate.trueValue.size(), 0)
    {
        void* object = nullptr;
        EXPECT_EQ(guiFile().factory()->makeInstance(gate.id, gmpi::MP_SUB_TYPE_GUI, static_cast<gmpi::IGuiHost*>(&host), &object), gmpi::MP_OK);
        module = static_cast<gmpi::IMpUserInterface*>(object);
    }
    ~GrowingGate()
    {
        module->dropReference();
        EXPECT_EQ(host.refCount, 1);
    }

    int32_t store(int32_t pin, bool value)
    {
        const std::vector<uint8_t>& bytes = value ? trueValue : falseValue;
        return module->storePinValue(pin, 0, static_cast<int32_t>(bytes.size()), bytes.data());
    }
    // How often the output (pin 0) was sent, and its last value (0 or 1,
    // either width; -1 before any).
    int32_t outputSends() const
    {
        return static_cast<int32_t>(std::count_if(
            host.sent.begin(), host.sent.end(), [](const Sent& sent) { return sent.first == 0; }));
    }
    int32_t lastOutput() const
    {
        for (auto it = host.sent.rbegin(); it != host.sent.rend(); ++it)
            if (it->first == 0 && !it->second.empty())
                return it->second[0];
        return -1;
    }
    std::vector<int32_t> pinIndexes() const
    {
        std::vector<int32_t> indexes;
        for (const vxhost::PinInfo& pin : vxhost::pinLayout(module))
            indexes.push_back(pin.index);
        return indexes;
    }

    RecordingGuiHost host;
    gmpi::IMpUserInterface* module = nullptr;
    std::vector<uint8_t> trueValue;
    std::vector<uint8_t> falseValue;
};

std::vector<int32_t> indexesUpTo(int32_t last)
{
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i <= last; ++i)
        indexes.push_back(i);
    return indexes;
}

// Pins 1, 2 and 3 true (the output 1, sent once), then a store of true into
// index 6 that would create pins 4, 5 and 6. Whichever of its allocations
// fails, the store answers -1 and changes nothing: it sends nothing, the
// pins made before it and their values stand, none of the new ones stays,
// so a recompute gives the output as before, and later stores complete the
// gate.
TEST(AllocationFailure, GrowingGateStoreAnswersMinusOneAndChangesNothing)
{
    const Gate gates[] = {
        {u"VX-LogicGateB-AND-SDK3", true, {1}},
        {u"VX-LogicGateB-OR-SDK3", false, {1}},
        {u"VX-LogicGateI-AND-SDK3", true, {1, 0, 0, 0}},
        {u"VX-LogicGateI-OR-SDK3", false, {1, 0, 0, 0}},
    };
    for (const Gate& gate : gates) {
        SCOPED_TRACE(std::string(gate.id, gate.id + std::char_traits<char16_t>::length(gate.id)));
        auto prepare = [&](GrowingGate& g) {
            EXPECT_EQ(g.module->startUp(), gmpi::MP_OK);
            EXPECT_EQ(g.store(1, true), gmpi::MP_OK);
            EXPECT_EQ(g.module->firePinHandler(1, 0), gmpi::MP_OK);
            EXPECT_EQ(g.store(2, true), gmpi::MP_OK);
            EXPECT_EQ(g.store(3, true), gmpi::MP_OK);
            EXPECT_EQ(g.outputSends(), 1);
            EXPECT_EQ(g.lastOutput(), 1);
        };

        int64_t count = 0;
        {
            GrowingGate g(gate);
            prepare(g);
            int32_t result = gmpi::MP_FAIL;
            count = runArmed(0, [&] { result = g.store(6, true); });
            ASSERT_EQ(result, gmpi::MP_OK);
            EXPECT_EQ(g.pinIndexes(), indexesUpTo(6));
        }
        ASSERT_GT(count, 0);

        for (int64_t n = 1; n <= count; ++n) {
            SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count);
            GrowingGate g(gate);
            prepare(g);
            int32_t result = gmpi::MP_OK;
            runArmed(n, [&] { result = g.store(6, true); });
            EXPECT_EQ(result, gmpi::MP_FAIL);
            EXPECT_EQ(g.pinIndexes(), indexesUpTo(3));
            EXPECT_EQ(g.module->firePinHandler(1, 0), gmpi::MP_OK);
            EXPECT_EQ(g.outputSends(), 1);
            EXPECT_EQ(g.lastOutput(), 1);

            // The new inputs, then pin 1 for an OR, at the value that leaves
            // the result to the others: the output is 1 only if pins 2 and 3
            // (for an AND also pin 1) kept their values.
            for (int32_t pin : {4, 5, 6})
                EXPECT_EQ(g.store(pin, gate.isAnd), gmpi::MP_OK);
            if (!gate.isAnd) {
                EXPECT_EQ(g.store(1, false), gmpi::MP_OK);
                EXPECT_EQ(g.module->firePinHandler(1, 0), gmpi::MP_OK);
            }
            EXPECT_EQ(g.pinIndexes(), indexesUpTo(6));
            EXPECT_EQ(g.lastOutput(), 1);
        }
    }
}

// ---- Stores into every pin of every GUI-side module ------------------------------

// What every pin holds before the store under test: a short text, a short
// blob, or four or one bytes.
std::vector<uint8_t> earlierValueFor(int32_t dataType)
{
    switch (dataType) {
    case gmpi::MP_TEXT:
        return {'q', 0, ' ', 0, 'r', 0};
    case gmpi::MP_BLOB:
        return {9, 8, 7};
    case gmpi::MP_BOOL:
        return {2};
    default:
        return {0, 0, 0x40, 0x40}; // float 3.0, int 1077936128
    }
}

// The value stored under test, unlike the earlier one and every default: a
// 200-unit text (with spaces), a 400-byte blob, or four or one bytes.
std::vector<uint8_t> storedValueFor(int32_t dataType)
{
    std::vector<uint8_t> bytes;
    switch (dataType) {
    case gmpi::MP_TEXT:
        for (int i = 0; i < 200; ++i) {
            const char16_t unit = i % 9 == 4 ? u' ' : static_cast<char16_t>(u'a' + i % 26);
            bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        break;
    case gmpi::MP_BLOB:
        for (int i = 0; i < 400; ++i)
            bytes.push_back(static_cast<uint8_t>(i * 7 + 1));
        break;
    case gmpi::MP_BOOL:
        bytes = {1};
        break;
    default: {
        const float value = 0.75f; // also int 1061158912
        bytes.resize(4);
        std::memcpy(bytes.data(), &value, 4);
    }
    }
    return bytes;
}

// A GUI-side module of either subtype, created and started as a host does,
// with an earlier value stored into every pin.
class StartedGuiModule {
public:
    StartedGuiModule(const vxhost::ModuleFile& file, const vxhost::ModuleEntry& entry) : subtype(entry.subtype)
    {
        void* object = nullptr;
        EXPECT_EQ(file.factory()->makeInstance(entry.id.c_str(), entry.subtype, static_cast<gmpi::IGuiHost*>(&host), &object),
            gmpi::MP_OK);
        unknown = static_cast<gmpi::IMpUnknown*>(object);
        void* face = nullptr;
        if (subtype == gmpi::MP_SUB_TYPE_GUI2) {
            EXPECT_EQ(unknown->findInterface(gmpi::MP_IID_GUI_PLUGIN2B, &face), gmpi::MP_OK);
            face2 = static_cast<gmpi::IMpUserInterface2B*>(face);
            EXPECT_EQ(face2->bindHost(static_cast<gmpi::IGuiHost2*>(&host)), gmpi::MP_OK);
            EXPECT_EQ(face2->startUp(), gmpi::MP_OK);
        } else {
            EXPECT_EQ(unknown->findInterface(gmpi::MP_IID_GUI_PLUGIN, &face), gmpi::MP_OK);
            face1 = static_cast<gmpi::IMpUserInterface*>(face);
            EXPECT_EQ(face1->startUp(), gmpi::MP_OK);
        }
        // Every pin holds a value of its own, not its default.
        for (const vxhost::PinInfo& pin : entry.pins)
            EXPECT_EQ(store(pin.index, earlierValueFor(pin.dataType)), gmpi::MP_OK);
        host.sent.clear();
    }
    ~StartedGuiModule()
    {
        if (face1 != nullptr)
            face1->dropReference();
        if (face2 != nullptr)
            face2->dropReference();
        unknown->dropReference();
        EXPECT_EQ(host.refCount, 1);
    }
    StartedGuiModule(const StartedGuiModule&) = delete;
    StartedGuiModule& operator=(const StartedGuiModule&) = delete;

    int32_t store(int32_t pin, const std::vector<uint8_t>& bytes)
    {
        const auto size = static_cast<int32_t>(bytes.size());
        return face1 != nullptr ? face1->storePinValue(pin, 0, size, bytes.data())
                                : face2->storePinValue(pin, 0, size, bytes.data());
    }
    int32_t fire(int32_t pin) { return face1 != nullptr ? face1->firePinHandler(pin, 0) : face2->firePinHandler(pin, 0); }
    std::vector<int32_t> pinIndexes() const
    {
        std::vector<int32_t> indexes;
        for (const vxhost::PinInfo& pin : vxhost::pinLayout(unknown))
            indexes.push_back(pin.index);
        return indexes;
    }

    RecordingGuiHost host;

private:
    int32_t subtype;
    gmpi::IMpUnknown* unknown = nullptr;
    gmpi::IMpUserInterface* face1 = nullptr;
    gmpi::IMpUserInterface2B* face2 = nullptr;
};

// A host stores a value into a pin and fires its handler, and allocation N
// of the two calls fails, for every N. Neither call throws: each answers 0
// or -1. A store that answers -1 leaves the pin as it was: from then on the
// module answers every notification exactly as a twin that never got the
// store does.
TEST(AllocationFailure, GuiStoreAnswersMinusOneAndKeepsThePinAsItWas)
{
    vxSetFakeClock(1000); // the double-click reset's twins read one time
    for (const std::string& fileName : vxtest::moduleFileNames()) {
        const vxhost::ModuleFile& file = vxtest::loadedModuleFile(fileName);
        for (const vxhost::ModuleEntry& entry : file.modules()) {
            if (entry.subtype == gmpi::MP_SUB_TYPE_AUDIO)
                continue;
            for (const vxhost::PinInfo& pin : entry.pins) {
                SCOPED_TRACE(testing::Message() << fileName << " " << std::string(entry.id.begin(), entry.id.end())
                                                << " pin " << pin.index);
                const std::vector<uint8_t> value = storedValueFor(pin.dataType);
                int32_t stored = gmpi::MP_FAIL;
                int32_t fired = gmpi::MP_FAIL;
                bool threw = false;
                auto storeThenFire = [&](StartedGuiModule& module) {
                    stored = fired = gmpi::MP_FAIL - 10;
                    try {
                        stored = module.store(pin.index, value);
                        fired = module.fire(pin.index);
                    } catch (...) {
                        threw = true;
                    }
                };

                int64_t count = 0;
                {
                    StartedGuiModule module(file, entry);
                    count = runArmed(0, [&] { storeThenFire(module); });
                    ASSERT_FALSE(threw);
                    ASSERT_EQ(stored, gmpi::MP_OK);
                }
                for (int64_t n = 1; n <= count; ++n) {
                    SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count);
                    StartedGuiModule module(file, entry);
                    runArmed(n, [&] { storeThenFire(module); });
                    ASSERT_FALSE(threw) << "an exception crossed the interface";
                    EXPECT_TRUE(stored == gmpi::MP_OK || stored == gmpi::MP_FAIL) << stored;
                    EXPECT_TRUE(fired == gmpi::MP_OK || fired == gmpi::MP_FAIL) << fired;
                    if (stored != gmpi::MP_FAIL)
                        continue;

                    StartedGuiModule twin(file, entry);
                    EXPECT_EQ(twin.fire(pin.index), fired);
                    for (const vxhost::PinInfo& other : entry.pins)
                        EXPECT_EQ(module.fire(other.index), twin.fire(other.index)) << "pin " << other.index;
                    EXPECT_EQ(module.host.sent, twin.host.sent);
                }
            }
        }
    }
    vxUseRealClock();
}

// Text append: a store into a part pin whose join runs out of memory answers
// -1 and puts the part back, also while every later allocation fails too;
// nothing is sent, and the next join sends the part's earlier text. The
// earlier text is longer than a string holds without allocating. A refused
// store into a pin beyond the last leaves none of the pins it made: the pin
// layout and the join are as before, and the same store once memory is back
// makes them again.
TEST(AllocationFailure, TextAppendPartThatCannotBeJoinedIsPutBack)
{
    const vxhost::ModuleFile& file = guiFile();
    const std::vector<vxhost::ModuleEntry> entries = file.modules();
    const auto entry = std::find_if(entries.begin(), entries.end(),
        [](const vxhost::ModuleEntry& e) { return e.id == u"VX-Text-AppendSDK3"; });
    ASSERT_NE(entry, entries.end());
    const std::u16string earlierText = u"an earlier part, longer than any short string";
    auto bytesOf = [](const std::u16string& text) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        return std::vector<uint8_t>(bytes, bytes + text.size() * sizeof(char16_t));
    };
    const std::vector<uint8_t> part = storedValueFor(gmpi::MP_TEXT);
    std::u16string partText(part.size() / sizeof(char16_t), u'\0');
    std::memcpy(partText.data(), part.data(), part.size());
    auto prepare = [&](StartedGuiModule& module) {
        EXPECT_EQ(module.fire(1), gmpi::MP_OK);
        EXPECT_EQ(module.store(2, bytesOf(earlierText)), gmpi::MP_OK);
        module.host.sent.clear();
    };

    struct Case {
        int32_t pin;
        std::u16string partsAfter; // what follows the first part once the store is done
    };
    const Case cases[] = {
        {2, u" " + partText + u" "},
        {5, u" " + earlierText + u" " + u"  " + u"  " + u" " + partText + u" "}, // pins 3 and 4 empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "store into pin " << c.pin);
        int64_t count = 0;
        {
            StartedGuiModule module(file, *entry);
            prepare(module);
            int32_t result = gmpi::MP_FAIL;
            count = runArmed(0, [&] { result = module.store(c.pin, part); });
            ASSERT_EQ(result, gmpi::MP_OK);
            ASSERT_EQ(module.host.sent.size(), 1u);
            EXPECT_EQ(module.pinIndexes(), indexesUpTo(c.pin));
        }
        for (const bool onward : {false, true}) {
            int64_t refused = 0;
            for (int64_t n = 1; n <= count; ++n) {
                SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count << (onward ? " and on" : ""));
                StartedGuiModule module(file, *entry);
                prepare(module);
                int32_t result = gmpi::MP_OK;
                runArmed(n, [&] { result = module.store(c.pin, part); }, onward);
                if (result == gmpi::MP_OK)
                    continue;
                ++refused;
                EXPECT_EQ(result, gmpi::MP_FAIL);
                EXPECT_EQ(module.host.sent, std::vector<Sent>{});
                EXPECT_EQ(module.pinIndexes(), indexesUpTo(2));
                EXPECT_EQ(module.store(1, bytesOf(u"first")), gmpi::MP_OK);
                EXPECT_EQ(module.fire(1), gmpi::MP_OK);
                EXPECT_EQ(module.host.sent, (std::vector<Sent>{{0, bytesOf(u"first " + earlierText + u" ")}}));

                module.host.sent.clear();
                EXPECT_EQ(module.store(c.pin, part), gmpi::MP_OK);
                EXPECT_EQ(module.pinIndexes(), indexesUpTo(c.pin));
                EXPECT_EQ(module.host.sent, (std::vector<Sent>{{0, bytesOf(u"first" + c.partsAfter)}}));
            }
            EXPECT_EQ(refused, count);
        }
    }
}

} // namespace
