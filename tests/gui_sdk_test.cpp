// Unit tests of the GUI-side SDK layer: the pins' storing and comparison
// rules, assign, handler bindings, the pin map and binding to the host.
#include "mp_gui.h"

#include <gtest/gtest.h>
#include "test_support.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// One recorded acceptPinValue call: the pin index, the sub-index and a copy of the bytes the
// module handed over.
struct Sent {
    int32_t pin;
    int32_t subIndex;
    std::vector<uint8_t> bytes;
};

class RecordingHost final : public gmpi::IGuiHost {
public:
    // Clears the out pointer before anything else, so a refused IID leaves nullptr behind. A
    // granted interface counts as a new reference: in NeedsIGuiHost, binding raises refCount from
    // 1 to 2.
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override
    {
        *returnInterface = nullptr;
        if (iid == gmpi::MP_IID_GUI_HOST || iid == gmpi::MP_IID_UNKNOWN) {
            *returnInterface = static_cast<gmpi::IGuiHost*>(this);
            ++refCount;
            return gmpi::MP_OK;
        }
        return gmpi::MP_NOSUPPORT;
    }
    int32_t holdReference() override { return ++refCount; }
    int32_t dropReference() override { return --refCount; }
    // Copies the bytes into the record at once, so later comparisons do not depend on the caller's
    // buffer.
    int32_t acceptPinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) override
    {
        auto* b = static_cast<const uint8_t*>(data);
        sent.push_back({pinIndex, subIndex, std::vector<uint8_t>(b, b + byteCount)});
        return gmpi::MP_OK;
    }
    std::vector<Sent> sent;
    // Starts at 1 for the test's own ownership of this stack object. Tests check that it is back
    // at 1 once the module has let go of the host.
    int32_t refCount = 1;
};

// A host that offers nothing but IMpUnknown.
class BareHost final : public gmpi::IMpUnknown {
public:
    // Refuses every IID, so binding a module to this host must fail with MP_NOSUPPORT. Its
    // reference counts stay fixed because it lives on the stack.
    int32_t findInterface(const gmpi::MpGuid&, void** returnInterface) override
    {
        *returnInterface = nullptr;
        return gmpi::MP_NOSUPPORT;
    }
    int32_t holdReference() override { return 1; }
    int32_t dropReference() override { return 1; }
};

// One pin of every type plus pins in each binding state.
class ProbeModule : public MpGuiBase {
public:
    // Uses each registerPin form: an explicit index with a member handler, with emptyHandler, or
    // with no handler, and the index-less forms. The index-less forms take 4 and 5 only because 0
    // to 3 are registered first. The last form binds the argument 7, which onChannelChanged
    // receives on every notification.
    ProbeModule()
    {
        registerPin(0, floatPin, &ProbeModule::onFloatChanged);
        registerPin(1, intPin, &ProbeModule::onIntChanged);
        registerPin(2, boolPin, emptyHandler);
        registerPin(3, textPin);
        registerPin(blobPin, &ProbeModule::onBlobChanged);         // index 4
        registerPin(channelPin, &ProbeModule::onChannelChanged, 7); // index 5
    }

    void onFloatChanged()
    {
        ++floatRuns;
        // Assigning from inside the handler: HandlerRunsOnEveryNotificationAndAssignRunsNone shows
        // this sends once and does not run the handler again.
        floatPin.assign(floatTarget); // writes its own pin: must not loop
    }
    void onIntChanged() { ++intRuns; }
    void onBlobChanged() { ++blobRuns; }
    void onChannelChanged(int32_t channel) { channels.push_back(channel); }

    MpGuiPin<float> floatPin;
    MpGuiPin<int32_t> intPin;
    MpGuiPin<bool> boolPin;
    StringGuiPin textPin;
    MpGuiPin<MpBlob> blobPin;
    MpGuiPin<int32_t> channelPin;
    // The value onFloatChanged writes back to floatPin. Tests set it before firing pin 0's
    // handler.
    float floatTarget = 0.0f;
    int floatRuns = 0;
    int intRuns = 0;
    int blobRuns = 0;
    std::vector<int32_t> channels;
};

class GuiSdkTest : public ::testing::Test {
protected:
    // Each test gets a fresh module bound to a fresh recording host. The ASSERT stops the test if
    // binding fails.
    void SetUp() override
    {
        module = new ProbeModule();
        ASSERT_EQ(module->bindHost(&host), gmpi::MP_OK);
    }
    // The module is made with new and released by dropping its reference, never by delete.
    // Dropping the last reference is what GuiSdkGrowing expects to destroy it, with a return of 0.
    void TearDown() override
    {
        if (module != nullptr)
            module->dropReference();
    }
    // Stores the bytes under sub-index 0, as a host would, and returns the module's answer.
    int32_t store(int32_t pin, const std::vector<uint8_t>& bytes)
    {
        return module->storePinValue(pin, 0, static_cast<int32_t>(bytes.size()), bytes.data());
    }
    // The raw bytes of v as it lies in memory. For example, bytesOf<int32_t>(-1) gives four 0xFF
    // bytes. Used both to build stores and to build expected sends.
    template <typename T>
    static std::vector<uint8_t> bytesOf(const T& v)
    {
        std::vector<uint8_t> b(sizeof(T));
        std::memcpy(b.data(), &v, sizeof(T));
        return b;
    }

    RecordingHost host;
    ProbeModule* module = nullptr;
};

// The ordered rule treats NaN as unequal to everything, itself included. The unordered rule counts
// NaN on either side as equal. Both rules count +0.0 and -0.0 as equal, and infinity as equal to
// itself.
TEST(GuiFloatComparison, OrderedAndUnorderedRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float a, b;
        bool ordered, unordered;
    };
    const Case cases[] = {
        {1.0f, 1.0f, true, true},
        {1.0f, 2.0f, false, false},
        {0.0f, -0.0f, true, true},
        {-0.0f, 0.0f, true, true},
        {nan, nan, false, true},
        {nan, 1.0f, false, true},
        {1.0f, nan, false, true},
        {INFINITY, INFINITY, true, true},
    };
    for (const Case& c : cases) {
        // The streamed operands name the failing case, since the loop alone would not.
        EXPECT_EQ(vxgui::floatsEqualOrdered(c.a, c.b), c.ordered) << c.a << " vs " << c.b;
        EXPECT_EQ(vxgui::floatsEqualUnordered(c.a, c.b), c.unordered) << c.a << " vs " << c.b;
    }
    // Built without VX_GUI_FLOAT_UNORDERED_EQUAL: the collection's rule.
    EXPECT_FALSE(vxgui::floatNanCountsAsEqual);
}

TEST_F(GuiSdkTest, PinsStartAtTheirDefaultsAndNothingIsSent)
{
    // Compares bits, so a default of -0.0 would fail here, where a float comparison would not.
    EXPECT_EQ(vxtest::bitsOf(module->floatPin.value()), 0u);
    EXPECT_EQ(module->intPin.value(), 0);
    // Compared against an integer because the bool pin holds a whole byte: later tests show 2 and
    // 255 kept as they are.
    EXPECT_EQ(module->boolPin.value(), 0);
    EXPECT_TRUE(module->textPin.value().empty());
    EXPECT_EQ(module->blobPin.value().size(), 0);
    EXPECT_EQ(module->blobPin.value().data(), nullptr);
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(GuiSdkTest, PinLayoutIsReportedWithoutDirection)
{
    const int32_t expectedTypes[] = {6, 8, 4, 1, 10, 8};
    // Six pins in index order, each of which must report its own index, its type and MP_DIR_NONE.
    ASSERT_EQ(module->pinCount(), 6);
    for (int32_t n = 0; n < 6; ++n) {
        int32_t index = -9, type = -9, direction = -9;
        ASSERT_EQ(module->describePin(n, &index, &type, &direction), gmpi::MP_OK);
        EXPECT_EQ(index, n);
        EXPECT_EQ(type, expectedTypes[n]);
        EXPECT_EQ(direction, gmpi::MP_DIR_NONE);
    }
    // One past the last pin answers MP_FAIL, even with null out pointers.
    EXPECT_EQ(module->describePin(6, nullptr, nullptr, nullptr), gmpi::MP_FAIL);
}

// A 4-byte store is read as an int32 and held as 0 or 1. Every other non-empty size keeps only its
// first byte. So bytesOf<int32_t>(0x100) gives 1, although its first byte is 0, while {3, 9} gives
// 3.
TEST_F(GuiSdkTest, BoolPinStoresBytesAndFourByteValues)
{
    struct Case {
        std::vector<uint8_t> stored;
        uint8_t held;
    };
    const Case cases[] = {
        {{2}, 2},
        {{0}, 0},
        {{255}, 255},
        {bytesOf<int32_t>(5), 1},
        {bytesOf<int32_t>(0x100), 1}, // non-zero although its first byte is 0
        {bytesOf<int32_t>(0), 0},
        {{3, 9}, 3},          // other sizes keep the first byte
        {{7, 0, 0, 0, 0}, 7},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(store(2, c.stored), gmpi::MP_OK);
        EXPECT_EQ(module->boolPin.value(), c.held) << "stored " << c.stored.size() << " bytes";
    }
    // Sets 4 first so that the empty store after it can be seen to leave the value standing.
    store(2, {4});
    ASSERT_EQ(store(2, {}), gmpi::MP_OK); // no bytes: the value stands
    EXPECT_EQ(module->boolPin.value(), 4);
}

TEST_F(GuiSdkTest, BoolAssignComparesBytes)
{
    // The held 2 and the assigned 1 differ as bytes, so one send of {1}. The following
    // assign(true) then equals the held 1 and sends nothing.
    store(2, {2});
    module->boolPin.assign(1); // 2 and 1 differ
    module->boolPin.assign(true);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].pin, 2);
    EXPECT_EQ(host.sent[0].bytes, std::vector<uint8_t>{1});
    EXPECT_EQ(module->boolPin.value(), 1);
}

// Float and int pins take the first four bytes of any store of four or more bytes. Shorter stores
// are ignored and the old value stays.
TEST_F(GuiSdkTest, FloatAndIntPinsCopyFourBytes)
{
    ASSERT_EQ(store(0, bytesOf(-2.5f)), gmpi::MP_OK);
    EXPECT_FLOAT_BITS(-2.5f, module->floatPin.value());
    std::vector<uint8_t> longer = bytesOf(3.0f);
    longer.push_back(0xAA);
    store(0, longer);
    EXPECT_FLOAT_BITS(3.0f, module->floatPin.value());
    store(0, {1, 2}); // too short to be a float: not taken
    EXPECT_FLOAT_BITS(3.0f, module->floatPin.value());

    store(1, bytesOf<int32_t>(-7));
    EXPECT_EQ(module->intPin.value(), -7);
    store(1, {1});
    EXPECT_EQ(module->intPin.value(), -7);
}

// This build uses the ordered rule. -0.0 equals the held +0.0, so nothing is sent. Each NaN
// differs even from itself, so both NaN assigns send. The second 1.0 equals the first, which makes
// three sends in all.
TEST_F(GuiSdkTest, FloatAssignSendsNanEveryTimeAndIgnoresTheSignOfZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto& pin = module->floatPin;
    pin.assign(-0.0f); // equal to the default +0.0
    EXPECT_TRUE(host.sent.empty());
    // The equal assign also leaves the held value untouched: its bits are still those of +0.0.
    EXPECT_EQ(vxtest::bitsOf(pin.value()), 0u);

    pin.assign(nan);
    pin.assign(nan);
    ASSERT_EQ(host.sent.size(), 2u);
    for (const Sent& s : host.sent) {
        EXPECT_EQ(s.pin, 0);
        EXPECT_EQ(s.subIndex, 0);
        EXPECT_EQ(s.bytes, bytesOf(nan));
    }
    pin.assign(1.0f);
    pin.assign(1.0f);
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[2].bytes, bytesOf(1.0f));
}

TEST_F(GuiSdkTest, IntAssignSendsOnlyChanges)
{
    // 0 equals the default, so only the first -1 is sent. The second -1 equals it.
    module->intPin.assign(0);
    module->intPin.assign(-1);
    module->intPin.assign(-1);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].bytes, bytesOf<int32_t>(-1));
}

// A text store keeps byteCount / 2 units and drops a trailing odd byte: 5 bytes give the two units
// "ab".
TEST_F(GuiSdkTest, TextPinKeepsHalfTheBytesAsUnits)
{
    const std::vector<uint8_t> odd = {'a', 0, 'b', 0, 'c'};
    ASSERT_EQ(store(3, odd), gmpi::MP_OK);
    EXPECT_EQ(module->textPin.value(), u"ab");
    store(3, {});
    EXPECT_EQ(module->textPin.value(), u"");
    // Any units are kept, also a NUL and a lone surrogate.
    store(3, {0, 0, 0x00, 0xD8});
    EXPECT_EQ(module->textPin.value(), std::u16string(u"\0\xD800", 2));
}

// Texts compare length first, then units. "ab" and "ab\0" differ, and the latter is sent as 3
// units, 6 bytes. Each send carries 2 bytes per unit and no terminator.
TEST_F(GuiSdkTest, TextAssignComparesLengthThenUnits)
{
    auto& pin = module->textPin;
    pin.assign(u"");
    EXPECT_TRUE(host.sent.empty());
    pin.assign(u"ab");
    pin.assign(u"ab");
    pin.assign(std::u16string(u"ab\0", 3)); // differs only in length
    pin.assign(u"ac");
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[0].bytes, (std::vector<uint8_t>{'a', 0, 'b', 0}));
    EXPECT_EQ(host.sent[1].bytes.size(), 6u);
    EXPECT_EQ(host.sent[2].bytes, (std::vector<uint8_t>{'a', 0, 'c', 0}));
}

// A text is sent with twice its length as a 32-bit byte count: a longer
// text than that count can carry is refused rather than sent wrapped.
TEST(GuiSdkText, SendByteCountIsTwiceTheLengthWhileItFitsThirtyOneBits)
{
    // The largest unit count whose doubled byte count still fits an int32: 0x3FFFFFFF × 2 =
    // 0x7FFFFFFE. One unit more would double to 0x80000000, which is past INT32_MAX.
    constexpr size_t longest = 0x3FFFFFFF;
    EXPECT_EQ(StringGuiPin::maxSendableUnits, longest);
    const std::pair<size_t, int32_t> fits[] = {{0, 0}, {3, 6}, {longest - 1, 0x7FFFFFFC}, {longest, 0x7FFFFFFE}};
    for (const auto& [units, bytes] : fits)
        EXPECT_EQ(StringGuiPin::sendByteCount(units), bytes) << units;
    // Every count from just past the limit up to SIZE_MAX throws length_error instead of wrapping
    // to a small or negative byte count.
    for (size_t units : {longest + 1, size_t{0x80000000}, size_t{0xFFFFFFFF}, std::numeric_limits<size_t>::max()})
        EXPECT_THROW(StringGuiPin::sendByteCount(units), std::length_error) << units;
}

// A store with the held count overwrites the bytes in the existing array: the data pointer stays
// the same. A different count replaces the array, and an empty store leaves size 0.
TEST_F(GuiSdkTest, BlobStoreReplacesTheArrayOnlyWhenTheCountDiffers)
{
    store(4, {1, 2, 3});
    const uint8_t* array = module->blobPin.value().data();
    ASSERT_NE(array, nullptr);
    store(4, {1, 9, 3});
    EXPECT_EQ(module->blobPin.value().data(), array);
    EXPECT_EQ(module->blobPin.value(), MpBlob(3, "\x01\x09\x03"));
    store(4, {5});
    EXPECT_EQ(module->blobPin.value().size(), 1);
    EXPECT_EQ(module->blobPin.value().data()[0], 5);
    store(4, {});
    EXPECT_EQ(module->blobPin.value().size(), 0);
}

// Equal count and bytes send nothing. The same count with other bytes is sent and keeps the array.
// An empty blob after a non-empty one is sent with byte count 0. That makes three sends.
TEST_F(GuiSdkTest, BlobAssignComparesCountThenBytes)
{
    auto& pin = module->blobPin;
    pin.assign(MpBlob()); // two empty blobs are equal
    EXPECT_TRUE(host.sent.empty());
    pin.assign(MpBlob(2, "\x01\x02"));
    const uint8_t* array = pin.value().data();
    pin.assign(MpBlob(2, "\x01\x02"));
    pin.assign(MpBlob(2, "\x01\x03")); // same count: sent, array kept
    EXPECT_EQ(pin.value().data(), array);
    pin.assign(MpBlob()); // empty replacing non-empty: sent with count 0
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[0].bytes, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(host.sent[1].bytes, (std::vector<uint8_t>{1, 3}));
    EXPECT_TRUE(host.sent[2].bytes.empty());
}

TEST(MpBlobValue, CopiesOwnTheirBytes)
{
    // A copy gets its own array, yet compares equal by content.
    MpBlob a(3, "abc");
    MpBlob b = a;
    EXPECT_NE(a.data(), b.data());
    EXPECT_EQ(a, b);
    b.setValueRaw(2, "xy");
    EXPECT_FALSE(a == b);
    b.setValueRaw(-5, "xy"); // a negative count stands for 0
    EXPECT_EQ(b, MpBlob());
    MpBlob self(4, "abcd");
    // Copying from inside its own array still gives the right bytes: "cd" out of "abcd".
    self.setValueRaw(2, self.data() + 2); // source inside its own array
    EXPECT_EQ(self, MpBlob(2, "cd"));
}

TEST_F(GuiSdkTest, MissingIndexAnswersMinusOne)
{
    const uint8_t byte = 1;
    // No pin exists at 6, one past the last, or at -1. Store and notify both answer MP_FAIL there
    // and run no handler.
    EXPECT_EQ(module->storePinValue(6, 0, 1, &byte), gmpi::MP_FAIL);
    EXPECT_EQ(module->storePinValue(-1, 0, 1, &byte), gmpi::MP_FAIL);
    EXPECT_EQ(module->firePinHandler(6, 0), gmpi::MP_FAIL);
    EXPECT_EQ(module->firePinHandler(-1, 0), gmpi::MP_FAIL);
    EXPECT_EQ(module->floatRuns + module->intRuns + module->blobRuns, 0);
}

TEST_F(GuiSdkTest, HandlerRunsOnEveryNotificationAndAssignRunsNone)
{
    // The handler runs on every notification, whatever the sub-index, and whether or not the value
    // changed.
    EXPECT_EQ(module->firePinHandler(1, 0), gmpi::MP_OK);
    EXPECT_EQ(module->firePinHandler(1, 3), gmpi::MP_OK);
    EXPECT_EQ(module->intRuns, 2);

    // The float handler assigns its own pin: sent once, no second run.
    module->floatTarget = 4.0f;
    // 4.0 differs from the held 0.0, so the handler's own assign sends once. Because assign never
    // notifies, the handler does not run a second time.
    EXPECT_EQ(module->firePinHandler(0, 0), gmpi::MP_OK);
    EXPECT_EQ(module->floatRuns, 1);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].pin, 0);

    // Assigning a pin that has a handler runs nothing either.
    module->intPin.assign(9);
    module->blobPin.assign(MpBlob(1, "z"));
    EXPECT_EQ(module->intRuns, 2);
    EXPECT_EQ(module->blobRuns, 0);
}

TEST_F(GuiSdkTest, EmptyHandlerAndNoBindingAnswerZeroAndKeepTheValue)
{
    // boolPin holds a binding that does nothing, and textPin holds none. Both still answer MP_OK,
    // and neither changes its value or sends.
    EXPECT_NE(module->boolPin.handlerBinding(), nullptr);
    EXPECT_EQ(module->textPin.handlerBinding(), nullptr);
    store(2, {2});
    store(3, {'x', 0});
    EXPECT_EQ(module->firePinHandler(2, 0), gmpi::MP_OK);
    EXPECT_EQ(module->firePinHandler(3, 0), gmpi::MP_OK);
    EXPECT_EQ(module->boolPin.value(), 2);
    EXPECT_EQ(module->textPin.value(), u"x");
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(GuiSdkTest, HandlerWithArgumentReceivesIt)
{
    // The bound argument 7 arrives each time, whatever sub-index the host passes.
    module->firePinHandler(5, 0);
    module->firePinHandler(5, 2);
    EXPECT_EQ(module->channels, (std::vector<int32_t>{7, 7}));
}

// A module that grows pins after construction, as the growing gates do.
class GrowingModule : public MpGuiBase {
public:
    // Only pin 0 is registered here. All other pins come into being as stores for them arrive.
    GrowingModule() { registerPin(0, first, &GrowingModule::onFirstChanged); }

    // Registers bool pins at nextPinIndex until the requested index exists. A store into 3 while
    // only pin 0 exists creates pins 1, 2 and 3, none with a handler. A negative index skips the
    // loop, and the pinAt check then answers MP_FAIL, as the -1 store below shows.
    int32_t storePinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) override
    {
        while (pinIndex >= nextPinIndex()) {
            // The pins are heap-owned through unique_ptr, so their addresses stay fixed as the
            // vector grows. pinAt later returns these same addresses.
            extraPins.push_back(std::make_unique<MpGuiPin<bool>>());
            registerPin(nextPinIndex(), *extraPins.back());
        }
        MpGuiPinBase* pin = pinAt(pinIndex);
        if (pin == nullptr)
            return gmpi::MP_FAIL;
        // Only stores the value: no handler is fired from here.
        pin->storeRawValue(subIndex, byteCount, data);
        return gmpi::MP_OK;
    }
    void onFirstChanged() { ++runs; }

    MpGuiPin<bool> first;
    std::vector<std::unique_ptr<MpGuiPin<bool>>> extraPins;
    int runs = 0;
};

TEST(GuiSdkGrowing, PinsMadeOnDemandJoinThePinMapWithoutBinding)
{
    RecordingHost host;
    auto* module = new GrowingModule();
    ASSERT_EQ(module->bindHost(&host), gmpi::MP_OK);
    const uint8_t two = 2;
    EXPECT_EQ(module->storePinValue(3, 0, 1, &two), gmpi::MP_OK);
    // One store into 3 gave four pins. The pins in between hold the default 0, and only pin 3
    // holds the stored 2.
    EXPECT_EQ(module->pinCount(), 4);
    for (int32_t index = 1; index <= 3; ++index) {
        auto* pin = static_cast<MpGuiPin<bool>*>(module->pinAt(index));
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(pin->index(), index);
        EXPECT_EQ(pin->handlerBinding(), nullptr);
        EXPECT_EQ(pin->value(), index == 3 ? 2 : 0);
        EXPECT_EQ(module->firePinHandler(index, 0), gmpi::MP_OK);
    }
    EXPECT_EQ(module->storePinValue(-1, 0, 1, &two), gmpi::MP_FAIL);
    EXPECT_EQ(module->runs, 0);
    // Values of a grown pin reach the host under its index.
    module->extraPins[1]->assign(1);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].pin, 2);
    // A taken index cannot be registered twice.
    MpGuiPin<bool> duplicate;
    EXPECT_THROW(module->registerPin(2, duplicate), std::invalid_argument);
    // 0 means the last reference is gone. The host's count back at 1 shows the module released it.
    EXPECT_EQ(module->dropReference(), 0);
    EXPECT_EQ(host.refCount, 1); // the module let go of the host
}

// A pin taken out of the pin map is gone for the host and detached: it sends
// nothing and holds no binding. Its index can be registered again.
TEST(GuiSdkGrowing, UnregisteredPinLeavesThePinMapDetached)
{
    RecordingHost host;
    auto* module = new GrowingModule();
    ASSERT_EQ(module->bindHost(&host), gmpi::MP_OK);
    const uint8_t two = 2;
    // Makes pins 0 to 3, then takes out 3 and 0, leaving 1 and 2.
    EXPECT_EQ(module->storePinValue(3, 0, 1, &two), gmpi::MP_OK);
    module->unregisterPin(3);
    module->unregisterPin(0);
    module->unregisterPin(7); // no pin there: nothing happens
    EXPECT_EQ(module->pinCount(), 2);
    EXPECT_EQ(module->nextPinIndex(), 3);
    for (int32_t index : {0, 3}) {
        EXPECT_EQ(module->pinAt(index), nullptr);
        EXPECT_EQ(module->firePinHandler(index, 0), gmpi::MP_FAIL);
    }
    // extraPins[2] is the former index-3 pin. The vector still owns it, but its index now reads
    // -1.
    MpGuiPin<bool>& taken = *module->extraPins[2];
    EXPECT_EQ(taken.index(), -1);
    EXPECT_EQ(module->first.index(), -1);
    EXPECT_EQ(module->first.handlerBinding(), nullptr);
    // Both detached pins send nothing on assign, even with a value that differs from the one they
    // hold.
    taken.assign(1);
    module->first.assign(1);
    EXPECT_TRUE(host.sent.empty());

    // A store into index 3 makes a new pin there.
    EXPECT_EQ(module->storePinValue(3, 0, 1, &two), gmpi::MP_OK);
    ASSERT_EQ(module->extraPins.size(), 4u);
    EXPECT_EQ(module->pinAt(3), module->extraPins[3].get());
    module->extraPins[3]->assign(1);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].pin, 3);
    EXPECT_EQ(module->dropReference(), 0);
}

TEST(GuiSdkGrowing, HandlerThatThrowsAnswersMinusOne)
{
    class Throwing : public MpGuiBase {
    public:
        Throwing() { registerPin(0, pin, &Throwing::onPinChanged); }
        void onPinChanged() { throw std::bad_alloc(); }
        MpGuiPin<int32_t> pin;
    };
    auto* module = new Throwing();
    // The handler's exception does not escape firePinHandler: the call answers MP_FAIL.
    EXPECT_EQ(module->firePinHandler(0, 0), gmpi::MP_FAIL);
    module->dropReference();
}

// Pins made on demand from index 2 on, beside pin 0 and, when taken is not
// 0, a fixed pin under that index.
class OnDemandModule : public MpGuiBase {
public:
    // taken is a fixed index registered beside pin 0. 0 means no fixed pin, since pin 0 is always
    // registered.
    explicit OnDemandModule(int32_t taken)
    {
        registerPin(0, first);
        if (taken != 0)
            registerPin(taken, fixed);
    }
    // Indexes in the order describePin reports positions. The cases below require that order to be
    // ascending.
    std::vector<int32_t> pinIndexes()
    {
        std::vector<int32_t> indexes(static_cast<size_t>(pinCount()));
        for (int32_t n = 0; n < pinCount(); ++n)
            describePin(n, &indexes[static_cast<size_t>(n)], nullptr, nullptr);
        return indexes;
    }

    MpGuiPin<int32_t> first;
    MpGuiPin<int32_t> fixed;
    // On-demand pins from index 2 on. The checks below require made[k] to sit at index 2 + k, with
    // no binding.
    OnDemandPins<MpGuiPin<int32_t>> made{*this, 2};
};

// Creating up to an index makes the missing pins in ascending index order
// and answers the one under it; creating stops at a taken index and removes
// what it made; removing from a position takes the later pins out of the
// pin map, so they can be made again.
TEST(GuiSdkOnDemandPins, CreateUpToAnIndexAndRemoveFromAPosition)
{
    // Create expects the returned pin to be the one at the argument index. CreateThrows expects
    // invalid_argument. RemoveFrom takes a position in made, not a pin index.
    enum Op { Create, CreateThrows, RemoveFrom };
    struct Step {
        Op op;
        int32_t argument; // an index to create up to, or a position
        std::vector<int32_t> indexesAfter;
    };
    struct Case {
        const char* name;
        int32_t taken;
        std::vector<Step> steps;
    };
    // In "a taken index" the fixed pin is 5. Create 7 would make 3 and 4, then meet 5 and throw,
    // and the result {0, 2, 5} shows 3 and 4 removed again. Create 4 stops short of 5 and
    // succeeds. Create 5 throws at once.
    const Case cases[] = {
        {"grows", 0,
            {{Create, 3, {0, 2, 3}}, {Create, 2, {0, 2, 3}}, {Create, 3, {0, 2, 3}}, {Create, 6, {0, 2, 3, 4, 5, 6}}}},
        {"shrinks and grows again", 0,
            {{Create, 5, {0, 2, 3, 4, 5}}, {RemoveFrom, 2, {0, 2, 3}}, {RemoveFrom, 4, {0, 2, 3}}, {Create, 4, {0, 2, 3, 4}},
                {RemoveFrom, 0, {0}}, {Create, 2, {0, 2}}}},
        {"a taken index", 5,
            {{Create, 2, {0, 2, 5}}, {CreateThrows, 7, {0, 2, 5}}, {Create, 4, {0, 2, 3, 4, 5}},
                {CreateThrows, 5, {0, 2, 3, 4, 5}}}},
    };
    for (const Case& c : cases) {
        auto* module = new OnDemandModule(c.taken);
        for (size_t n = 0; n < c.steps.size(); ++n) {
            const Step& step = c.steps[n];
            SCOPED_TRACE(testing::Message() << c.name << ", step " << n);
            if (step.op == Create) {
                MpGuiPin<int32_t>& pin = module->made.createUpTo(step.argument);
                EXPECT_EQ(module->pinAt(step.argument), &pin);
            } else if (step.op == CreateThrows) {
                EXPECT_THROW(module->made.createUpTo(step.argument), std::invalid_argument);
            } else {
                module->made.removeFrom(static_cast<size_t>(step.argument));
            }
            EXPECT_EQ(module->pinIndexes(), step.indexesAfter);
            // Pin 0, and the fixed pin when there is one, are not in made. The rest of the listed
            // indexes must all be on-demand pins.
            const size_t fixedPins = c.taken != 0 ? 2 : 1;
            ASSERT_EQ(module->made.size(), step.indexesAfter.size() - fixedPins);
            for (size_t k = 0; k < module->made.size(); ++k) {
                MpGuiPin<int32_t>& pin = module->made[k];
                EXPECT_EQ(pin.index(), 2 + static_cast<int32_t>(k));
                EXPECT_EQ(module->pinAt(pin.index()), &pin);
                EXPECT_EQ(pin.handlerBinding(), nullptr);
            }
        }
        EXPECT_EQ(module->dropReference(), 0);
    }
}

TEST(GuiSdkBinding, NeedsIGuiHost)
{
    BareHost bare;
    RecordingHost host;
    auto* module = new ProbeModule();
    // Null and a host without IGuiHost are refused with MP_NOSUPPORT. Only the recording host
    // binds, taking one host reference, 1 to 2.
    EXPECT_EQ(module->bindHost(nullptr), gmpi::MP_NOSUPPORT);
    EXPECT_EQ(module->bindHost(&bare), gmpi::MP_NOSUPPORT);
    EXPECT_EQ(module->bindHost(&host), gmpi::MP_OK);
    EXPECT_EQ(host.refCount, 2);

    void* face = nullptr;
    // Each of the three granted interfaces adds a module reference to the one from creation. That
    // is why the four drops count 3, 2, 1 and 0, and why the host is back at 1 after the last.
    EXPECT_EQ(module->findInterface(gmpi::MP_IID_GUI_PLUGIN, &face), gmpi::MP_OK);
    EXPECT_EQ(face, static_cast<gmpi::IMpUserInterface*>(module));
    EXPECT_EQ(module->findInterface(MP_IID_OLD_SCHOOL_INIT, &face), gmpi::MP_OK);
    EXPECT_EQ(module->findInterface(MP_IID_PIN_INTROSPECTION, &face), gmpi::MP_OK);
    // A refused interface also clears the out pointer left over from the previous call.
    EXPECT_EQ(module->findInterface(gmpi::MP_IID_PLUGIN, &face), gmpi::MP_NOSUPPORT);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(module->dropReference(), 3);
    EXPECT_EQ(module->dropReference(), 2);
    EXPECT_EQ(module->dropReference(), 1);
    EXPECT_EQ(module->dropReference(), 0);
    EXPECT_EQ(host.refCount, 1);
}

} // namespace
