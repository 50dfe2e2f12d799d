// The single GUI-side module files Vxrescale2.sem (subtype 2) and
// qv_DoubleClickReset.dll (subtype 1), driven through the test host and the
// vxhost command. The double-click tests set the time of the runtime clock
// the module reads.
#include "gui_host.h"
#include "module_file.h"
#include "test_support.h"

#if !defined(_WIN32)
#include "runtime_clock.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using vxhost::GuiHostFaces;
using vxhost::GuiModule;
using vxhost::GuiRecord;
using vxhost::ModuleFile;
using vxtest::bitsOf;

namespace {

// NaN makes every comparison false and infinity gives NaN range widths (inf - inf); the cases
// below lean on both edge inputs.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Compared with the registered IDs in the listing tests and passed unchanged both to module
// creation and to vxhost.
const std::u16string kRescaleId = u"VX-Rescale2";
const std::u16string kResetId = u"quorvalt DoubleClick Reset";

using vxtest::rescaleFile;
using vxtest::resetFile;

// A value the module sent: pin and float bits.
struct Sent {
    int32_t pin;
    // Bits rather than a float, so the defaulted == tells -0 from +0 and matches a NaN with
    // itself, which plain float comparison would not.
    uint32_t bits;
    bool operator==(const Sent&) const = default;
};

Sent sent(int32_t pin, float value)
{
    return {pin, bitsOf(value)};
}

std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    // gtest prints mismatching Sent values through this; the hex bits show differences that the
    // decimal form rounds away.
    return os << s.pin << "=" << vxtest::fromBits(s.bits) << " (0x" << std::hex << s.bits << std::dec << ")";
}

// Float values the module sent since the last call, each 4 bytes at
// sub-index 0.
std::vector<Sent> takeSent(GuiModule& m)
{
    std::vector<Sent> out;
    // Drains every record since the last take; a record of any other shape is a non-fatal failure,
    // so the rest are still collected.
    for (const GuiRecord& r : m.takeRecords()) {
        EXPECT_EQ(r.kind, GuiRecord::Value);
        EXPECT_EQ(r.subIndex, 0);
        EXPECT_EQ(r.bytes.size(), 4u);
        out.push_back({r.pin, bitsOf(r.asFloat())});
    }
    return out;
}

// One host action on a float module: store only, store and notify, or
// notify only.
struct Action {
    // Set maps to setFloat and Notify to firePinHandler on the pin's current value; a Store is
    // still checked to send nothing.
    enum Kind { Store, Set, Notify } kind;
    int32_t pin;
    // Ignored for Notify, which the helper fills with 0.
    float value;
    std::vector<Sent> expected; // what the module sends in answer
};

Action store(int32_t pin, float value)
{
    return {Action::Store, pin, value, {}};
}

Action set(int32_t pin, float value, std::vector<Sent> expected = {})
{
    return {Action::Set, pin, value, std::move(expected)};
}

Action notify(int32_t pin, std::vector<Sent> expected = {})
{
    return {Action::Notify, pin, 0.0f, std::move(expected)};
}

void perform(GuiModule& m, const Action& a, size_t step)
{
    // Steps are numbered from 0 within their case, which the enclosing trace names.
    SCOPED_TRACE("step " + std::to_string(step));
    switch (a.kind) {
    case Action::Store:
        // A fatal assertion here returns from perform only; the caller goes on with the next step.
        ASSERT_EQ(m.storeFloat(a.pin, a.value), gmpi::MP_OK);
        break;
    case Action::Set:
        ASSERT_EQ(m.setFloat(a.pin, a.value), gmpi::MP_OK);
        break;
    case Action::Notify:
        ASSERT_EQ(m.firePinHandler(a.pin), gmpi::MP_OK);
        break;
    }
    // Everything sent since the previous step is charged to this action, so the order within
    // expected matters and an empty list demands silence.
    EXPECT_EQ(takeSent(m), a.expected);
}

// ---- Vxrescale2 ----------------------------------------------------------------

TEST(Rescale2File, RegistersOneSubtypeTwoModuleWithSixFloatPins)
{
    const auto modules = rescaleFile().modules();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].subtype, gmpi::MP_SUB_TYPE_GUI2);
    EXPECT_EQ(modules[0].id, kRescaleId);
    // As the cases below use them, pins 0 and 5 hold the values A and B, pins 3 and 4 A's range,
    // and pins 1 and 2 B's range.
    ASSERT_EQ(modules[0].pins.size(), 6u);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(modules[0].pins[i].index, i);
        EXPECT_EQ(modules[0].pins[i].dataType, gmpi::MP_FLOAT);
        EXPECT_EQ(modules[0].pins[i].direction, gmpi::MP_DIR_NONE);
    }
}

TEST(Rescale2File, HostBindsTheModuleThroughIGuiHost2)
{
    // Bound by the host's own call: without IGuiHost2 bindHost answers -2,
    // IGuiHost is not needed; there is no subtype-1 module of that ID.
    EXPECT_EQ(GuiModule::creationResult(rescaleFile(), kRescaleId, 2), gmpi::MP_OK);
    // Only the second flag decides for this module: the first and third together give
    // MP_NOSUPPORT, the second alone gives MP_OK.
    EXPECT_EQ(GuiModule::creationResult(rescaleFile(), kRescaleId, 2, GuiHostFaces{true, false, true}),
        gmpi::MP_NOSUPPORT);
    EXPECT_EQ(GuiModule::creationResult(rescaleFile(), kRescaleId, 2, GuiHostFaces{false, true, false}), gmpi::MP_OK);
    EXPECT_EQ(GuiModule::creationResult(rescaleFile(), kRescaleId, 1), gmpi::MP_NOSUPPORT);

    // The module holds exactly one reference on the host (bound once, not
    // also by the factory); it sends nothing at creation or start-up.
    GuiModule m(rescaleFile(), kRescaleId);
    EXPECT_EQ(m.subtype(), gmpi::MP_SUB_TYPE_GUI2);
    EXPECT_EQ(m.host().refCount, 2);
    EXPECT_EQ(m.startUp(), gmpi::MP_OK);
    // Pin 6 is one past the last pin, so both calls fail and send nothing.
    EXPECT_EQ(m.storeFloat(6, 1.0f), gmpi::MP_FAIL);
    EXPECT_EQ(m.firePinHandler(6), gmpi::MP_FAIL);
    EXPECT_TRUE(m.takeRecords().empty());
}

struct RescaleCase {
    const char* name;
    std::vector<Action> actions;
};

// Ranges set by storing only: A from a0 to a1 (pins 3, 4), B from b0 to b1
// (pins 1, 2).
std::vector<Action> ranges(float a0, float a1, float b0, float b1)
{
    // Stores do not notify, so setting the ranges sends nothing and the first Set of a case is its
    // first computation.
    return {store(3, a0), store(4, a1), store(1, b0), store(2, b1)};
}

// Appends b to a copy of a, so a case can extend the ranges with its own steps.
std::vector<Action> operator+(std::vector<Action> a, const std::vector<Action>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Rescale2Module, AnswersEachNotification)
{
    // Worked example with A 0..10 and B 0..1: A = 5 gives (5 - 0) / 10 = 0.5 on pin 5, 15 is held
    // to 10 and gives 1, B = 0.25 gives 2.5 on pin 0, and B = 2 gives 20 because that direction is
    // not held. In the last case, with B at 0.25, A's range 2..10 gives 2 + 0.25 * 8 = 4 and 2..6
    // gives 3; B's range 0..0.5 puts 0.25 at one half (4), and -0.5..0.5 puts it at three quarters
    // (5).
    const RescaleCase cases[] = {
        {"A into B, held inside A's range; pin 0 keeps its value",
            ranges(0, 10, 0, 1) + std::vector<Action>{
                set(0, 5, {sent(5, 0.5f)}),
                set(0, 15, {sent(5, 1.0f)}),
                set(0, -3, {sent(5, 0.0f)}),
                store(0, 15),
                store(5, 0.5f),
                notify(0, {sent(5, 1.0f)}),
            }},
        {"B into A, without a clamp",
            ranges(0, 10, 0, 1) + std::vector<Action>{
                set(5, 0.25f, {sent(0, 2.5f)}),
                set(5, 2, {sent(0, 20.0f)}),
                set(5, -1, {sent(0, -10.0f)}),
            }},
        {"every operation in its order, in single precision",
            ranges(0.1f, 0.7f, -2.5f, 3.3f) + std::vector<Action>{
                set(0, 0.45f, {{5, 0x3F622228}}),
                set(5, 0.45f, {{0, 0x3ECF72C1}}),
            }},
        {"reversed A range: X is its end, whatever A holds",
            ranges(10, 0, 0, 1) + std::vector<Action>{
                set(0, 5, {sent(5, 1.0f)}),
                store(5, 0.5f),
                set(0, -20, {sent(5, 1.0f)}),
                store(5, 0.5f),
                set(0, 20, {sent(5, 1.0f)}),
                store(5, 0.5f),
                set(0, kNaN, {sent(5, 1.0f)}),
            }},
        {"empty A range gives B's start",
            ranges(3, 3, 0.25f, 1) + std::vector<Action>{
                set(0, 7, {sent(5, 0.25f)}),
                store(5, 0.0f),
                set(0, -7, {sent(5, 0.25f)}),
            }},
        {"empty B range gives A's start on any of pins 1 to 5",
            ranges(4, 8, 2, 2) + std::vector<Action>{
                set(5, 9, {sent(0, 4.0f)}),
                store(0, 0),
                notify(1, {sent(0, 4.0f)}),
                store(0, 0),
                notify(2, {sent(0, 4.0f)}),
                store(0, 0),
                notify(3, {sent(0, 4.0f)}),
                store(0, 0),
                notify(4, {sent(0, 4.0f)}),
            }},
        {"a NaN width of a range counts as empty",
            ranges(kInf, kInf, 1, 2) + std::vector<Action>{
                set(0, 3, {sent(5, 1.0f)}),
                store(1, kInf),
                store(2, kInf),
                set(5, 1, {sent(0, kInf)}),
            }},
        {"a NaN A with a number range gives the range's end",
            ranges(0, 10, 0, 1) + std::vector<Action>{
                set(0, kNaN, {sent(5, 1.0f)}),
            }},
        {"NaN results are not sent; a stored NaN is not replaced",
            ranges(0, 10, 0, 1) + std::vector<Action>{
                set(5, kNaN),
                set(1, kNaN),
                set(3, kNaN),
                store(3, 0),
                store(1, 0),
                store(5, 0.25f),
                store(0, kNaN),
                notify(5),
                // Pin 0 still holds NaN, so A to B gives the range's end.
                notify(0, {sent(5, 1.0f)}),
            }},
        {"a result equal to the target's value is not sent; -0 equals +0",
            ranges(0, 10, 0, 1) + std::vector<Action>{
                set(0, 0),
                notify(5),
                set(2, 1),
                set(1, 0),
                set(0, 5, {sent(5, 0.5f)}),
                notify(0),
                store(5, -0.0f),
                set(0, 0),
            }},
        {"a range change recomputes A from the unchanged B, never B",
            ranges(0, 10, 0, 1) + std::vector<Action>{
                set(5, 0.25f, {sent(0, 2.5f)}),
                set(3, 2, {sent(0, 4.0f)}),
                set(4, 6, {sent(0, 3.0f)}),
                set(2, 0.5f, {sent(0, 4.0f)}),
                set(1, -0.5f, {sent(0, 5.0f)}),
            }},
    };
    // Each case gets a fresh module, so pin values never carry over between cases.
    for (const RescaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuiModule m(rescaleFile(), kRescaleId);
        // Stores between Sets, such as store(0, 0) in the empty-B case, reset the target so the
        // next result differs from it and is sent; a result equal to the target, -0 against +0
        // included, is not sent.
        for (size_t i = 0; i < c.actions.size(); ++i)
            perform(m, c.actions[i], i);
    }
}

TEST(Rescale2Module, WithoutARangeNothingIsSent)
{
    // All pins hold 0: both ranges are empty and every result is 0.
    GuiModule m(rescaleFile(), kRescaleId);
    // With every pin at 0 both widths are 0, each result equals its target of 0, and none of the
    // six handlers sends anything.
    for (int32_t pin = 0; pin < 6; ++pin)
        ASSERT_EQ(m.firePinHandler(pin), gmpi::MP_OK);
    EXPECT_TRUE(m.takeRecords().empty());
}

// ---- qv_DoubleClickReset -----------------------------------------------------

TEST(DoubleClickResetFile, RegistersOneSubtypeOneModule)
{
    const auto modules = resetFile().modules();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].subtype, gmpi::MP_SUB_TYPE_GUI);
    EXPECT_EQ(modules[0].id, kResetId);
    // Pin 0 is the button; pins 1 to 3 are the reset value, the window and the target, as
    // ClickCase names them.
    const std::vector<int32_t> types = {gmpi::MP_BOOL, gmpi::MP_FLOAT, gmpi::MP_FLOAT, gmpi::MP_FLOAT};
    ASSERT_EQ(modules[0].pins.size(), types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(modules[0].pins[i].index, static_cast<int32_t>(i));
        EXPECT_EQ(modules[0].pins[i].dataType, types[i]);
    }

    // Bound by the factory through IGuiHost; IGuiHost2 is not needed.
    EXPECT_EQ(GuiModule::creationResult(resetFile(), kResetId, 1, GuiHostFaces{true, false, false}), gmpi::MP_OK);
    EXPECT_EQ(GuiModule::creationResult(resetFile(), kResetId, 1, GuiHostFaces{false, true, true}), gmpi::MP_FAIL);
    EXPECT_EQ(GuiModule::creationResult(resetFile(), kResetId, 2), gmpi::MP_NOSUPPORT);
}

// The module under a clock that only tests move. Time starts far from the
// construction-time press time 0, so the first notification times out.
class DoubleClick : public ::testing::Test {
protected:
    // Every test of the fixture starts with the fake clock at kStart; on Windows the whole fixture
    // is skipped.
    void SetUp() override
    {
#if defined(_WIN32)
        GTEST_SKIP() << "the Windows build reads the runtime's own clock(), which a test cannot set";
#else
        vxSetFakeClock(kStart);
#endif
    }
    // Restores the real clock so later tests, such as the real-clock one, do not read a frozen
    // value.
    void TearDown() override
    {
#if !defined(_WIN32)
        vxUseRealClock();
#endif
    }

    static void setClock(int64_t ticks)
    {
#if !defined(_WIN32)
        vxSetFakeClock(ticks);
#else
        (void)ticks;
#endif
    }

    // The module starts with press time 0, so at 100000 ticks any window below that has already
    // run out.
    static constexpr int64_t kStart = 100000;
};

// One step: at a clock time, a host action on a pin.
struct TimedAction {
    // 64-bit so cases can step past INT32_MAX and exercise the wrap.
    int64_t time;
    Action action;
};

struct ClickCase {
    const char* name;
    float resetValue; // pin 1
    float window;     // pin 2
    float target;     // pin 3
    std::vector<TimedAction> steps;
};

// Stores 1 on pin 0 and notifies; release stores 0.
TimedAction press(int64_t t, std::vector<Sent> expected = {})
{
    return {t, set(0, 1, std::move(expected))};
}

TimedAction release(int64_t t, std::vector<Sent> expected = {})
{
    return {t, set(0, 0, std::move(expected))};
}

TimedAction at(int64_t t, Action a)
{
    return {t, std::move(a)};
}

TEST_F(DoubleClick, Sequences)
{
    // Worked example, window 500: press at t, release at t+100, press at t+200, release at t+300.
    // The final release is 300 ticks after the first press, under 500, so 5 goes to pin 3. A final
    // release at t+499 still sends, but one at t+500 does not, so elapsed time must be strictly
    // under the window. A second press at t+600 starts a new sequence, and its release at t+1099
    // is 499 ticks later and sends.
    const int64_t t = kStart + 1000;
    // A window of 0 or below can never be met, since even 0 elapsed ticks is not under it. In the
    // wrap case, the final release at INT32_MAX + 200 is 300 ticks after the press at INT32_MAX -
    // 100 in 32-bit arithmetic.
    const ClickCase cases[] = {
        {"double click within the window writes the reset value once", 5, 500, 0,
            {press(t), release(t + 100), press(t + 200), release(t + 300, {sent(3, 5.0f)}),
                // Again: pin 3 already holds 5, nothing is sent ...
                press(t + 1000), release(t + 1100), press(t + 1200), release(t + 1300),
                // ... but the flags were cleared: one click does not complete.
                at(t + 1350, store(3, 0)), press(t + 1400), release(t + 1450),
                press(t + 1500), release(t + 1600, {sent(3, 5.0f)})}},
        {"final release one tick inside the window", 5, 500, 0,
            {press(t), release(t), press(t + 499), release(t + 499, {sent(3, 5.0f)})}},
        {"final release exactly at the window's end is too late", 5, 500, 0,
            {press(t), release(t + 100), press(t + 500), release(t + 500),
                // The flags are clear: a new double click works.
                press(t + 600), release(t + 700), press(t + 800), release(t + 900, {sent(3, 5.0f)})}},
        {"a too-late second press starts a new sequence", 5, 500, 0,
            {press(t), release(t + 100), press(t + 600), release(t + 700), press(t + 800),
                release(t + 1099, {sent(3, 5.0f)})}},
        {"a too-late final release sends nothing", 5, 500, 0,
            {press(t), release(t + 100), press(t + 200), release(t + 501),
                press(t + 600), release(t + 700), press(t + 800), release(t + 900, {sent(3, 5.0f)})}},
        {"a notification of another pin with the button up counts as a release", 5, 500, 0,
            {press(t), release(t + 50), press(t + 100), release(t + 150, {sent(3, 5.0f)}),
                // Flags clear, the button up: pin 1 sets released, and one
                // click within the window of the last first press completes.
                at(t + 200, set(1, 6)), press(t + 300), release(t + 350, {sent(3, 6.0f)})}},
        {"a release set by another pin expires with the window", 5, 500, 0,
            {press(t), release(t + 50), press(t + 100), release(t + 150, {sent(3, 5.0f)}),
                at(t + 200, set(1, 6)), press(t + 501), release(t + 550)}},
        {"a notification with the button down starts a sequence", 5, 500, 0,
            {at(t, store(0, 1)), at(t, notify(2)), release(t + 300), press(t + 400), release(t + 499, {sent(3, 5.0f)})}},
        {"notifications of the button without a change count as well", 5, 500, 0,
            {press(t), at(t + 10, notify(0)), release(t + 20), at(t + 30, notify(0)), press(t + 40),
                release(t + 50, {sent(3, 5.0f)})}},
        {"a NaN window switches the time limit off", 5, kNaN, 0,
            {press(t), release(t + 100000), press(t + 200000), release(t + 300000, {sent(3, 5.0f)})}},
        {"a window of 0 never writes", 5, 0, 0,
            {press(t), release(t), press(t), release(t)}},
        {"a negative window never writes", 5, -10, 0,
            {press(t), release(t), press(t), release(t)}},
        {"a NaN reset value sends nothing and clears the flags", kNaN, 500, 0,
            {press(t), release(t + 10), press(t + 20), release(t + 30),
                at(t + 40, store(1, 5)), press(t + 50), release(t + 60), press(t + 70), release(t + 80, {sent(3, 5.0f)})}},
        {"a NaN target is never replaced", 5, 500, kNaN,
            {press(t), release(t + 10), press(t + 20), release(t + 30)}},
        {"-0 as reset value where the target holds +0 sends nothing", -0.0f, 500, 0,
            {press(t), release(t + 10), press(t + 20), release(t + 30)}},
        {"time differences wrap with the 32-bit clock", 5, 500, 0,
            {press(INT32_MAX - 100), release(INT32_MAX), press(int64_t{INT32_MAX} + 50),
                release(int64_t{INT32_MAX} + 200, {sent(3, 5.0f)}),
                // A first press past the wrap: its press time is negative.
                at(int64_t{INT32_MAX} + 300, store(3, 0)), press(int64_t{INT32_MAX} + 1000),
                release(int64_t{INT32_MAX} + 1100), press(int64_t{INT32_MAX} + 1200),
                release(int64_t{INT32_MAX} + 1300, {sent(3, 5.0f)})}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock returns to kStart before each module is built, so every case starts from the
        // timed-out state.
        setClock(kStart);
        GuiModule m(resetFile(), kResetId);
        // The configuration is stored without notifying, so none of it counts as a click.
        ASSERT_EQ(m.storeFloat(1, c.resetValue), gmpi::MP_OK);
        ASSERT_EQ(m.storeFloat(2, c.window), gmpi::MP_OK);
        ASSERT_EQ(m.storeFloat(3, c.target), gmpi::MP_OK);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            setClock(c.steps[i].time);
            perform(m, c.steps[i].action, i);
        }
    }
}

TEST_F(DoubleClick, ButtonCountsAsPressedWhenItsByteIsNotZero)
{
    const int64_t t = kStart + 1000;
    GuiModule m(resetFile(), kResetId);
    m.storeFloat(1, 5);
    m.storeFloat(2, 500);
    setClock(t);
    // Press with 2, stay pressed with 0x100, release with 0, press with -1, all within 40 ticks;
    // nothing may be sent until the final release below.
    m.setByte(0, 2);
    setClock(t + 10);
    m.setInt(0, 0x100); // a 4-byte value: true
    setClock(t + 20);
    m.setByte(0, 0);
    setClock(t + 30);
    m.setInt(0, -1);
    setClock(t + 40);
    EXPECT_TRUE(takeSent(m).empty());
    m.setInt(0, 0);
    EXPECT_EQ(takeSent(m), (std::vector<Sent>{sent(3, 5.0f)}));
}

TEST_F(DoubleClick, FirstNotificationsSoonAfterTheClockStartsCountFromPressTimeZero)
{
    // Nothing has been pressed yet: the time-out measures from press time 0.
    // A notification of pin 1 within the window of tick 0 leaves `released`
    // set, so a single click completes.
    setClock(100);
    GuiModule m(resetFile(), kResetId);
    m.storeFloat(2, 500);
    m.setFloat(1, 5);
    setClock(200);
    m.setByte(0, 1);
    setClock(250);
    m.setByte(0, 0);
    EXPECT_EQ(takeSent(m), (std::vector<Sent>{sent(3, 5.0f)}));
}

// With the real clock (Windows' own, or the stand-in on Linux): a double
// click whose window cannot run out.
TEST(DoubleClickRealClock, DoubleClickWithinALongWindow)
{
    // 1.0e9 ticks cannot pass during the test, and NaN switches the limit off, so the outcome does
    // not depend on timing.
    for (float window : {kNaN, 1.0e9f}) {
        SCOPED_TRACE(window);
        GuiModule m(resetFile(), kResetId);
        m.storeFloat(1, 7);
        m.storeFloat(2, window);
        // Press, release, press: the second click is not complete, so nothing may be sent yet.
        for (uint8_t button : {1, 0, 1})
            m.setByte(0, button);
        EXPECT_TRUE(takeSent(m).empty());
        m.setByte(0, 0);
        EXPECT_EQ(takeSent(m), (std::vector<Sent>{sent(3, 7.0f)}));
    }
}

#if !defined(_WIN32)
TEST(RuntimeClockStandIn, CountsMillisecondsOfWallClockTime)
{
    // __wrap_clock is what a module file's clock() calls.
    vxUseRealClock();
    EXPECT_GE(__wrap_clock(), 0);
    const auto start = std::chrono::steady_clock::now();
    const clock_t c0 = __wrap_clock();
    // Spin (without sleeping) until 5 ms have passed.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5)) {
    }
    const clock_t c1 = __wrap_clock();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // A 5 ms spin must show at least 4 ticks, which allows for truncation at both ends, and no
    // more than the measured milliseconds plus one.
    EXPECT_GE(c1 - c0, 4);
    EXPECT_LE(c1 - c0, elapsed + 1);
}
#endif

// ---- vxhost --------------------------------------------------------------------

TEST(SingleGuiVxhost, ListShowsBothModulesUnderTheirSubtypes)
{
    const auto rescale = vxtest::runVxhost({"list", vxtest::modulePath("Vxrescale2.sem")});
    EXPECT_EQ(rescale.status, 0) << rescale.err;
    // Each line holds the subtype, the ID and pin:type pairs; 6 is the float type and 4 the bool,
    // matching the registrations checked above.
    EXPECT_EQ(vxtest::lines(rescale.out), (std::vector<std::string>{"2\tVX-Rescale2\t0:6 1:6 2:6 3:6 4:6 5:6"}));
    const auto reset = vxtest::runVxhost({"list", vxtest::modulePath("qv_DoubleClickReset.dll")});
    EXPECT_EQ(reset.status, 0) << reset.err;
    EXPECT_EQ(vxtest::lines(reset.out), (std::vector<std::string>{"1\tquorvalt DoubleClick Reset\t0:4 1:6 2:6 3:6"}));
}

TEST(SingleGuiVxhost, GuiDrivesBothModules)
{
    // store:N=v stores without notifying; N=v sets and notifies. Trace with A 0..10 and B 0..1:
    // 0=5 gives 5=0.5, 0=15 gives 5=1, and 0=-3 gives 5=0. 5=0.25 gives 0=2.5. 5=nan sends
    // nothing, and 5=0.25 again equals pin 0's 2.5 and sends nothing. 3=2 gives 2 + 0.25 * 8 = 4.
    const auto rescale = vxtest::runVxhost({"gui", vxtest::modulePath("Vxrescale2.sem"), "VX-Rescale2", "store:4=10",
        "store:2=1", "0=5", "0=15", "0=-3", "5=0.25", "5=nan", "5=0.25", "3=2"});
    EXPECT_EQ(rescale.status, 0) << rescale.err;
    EXPECT_EQ(vxtest::lines(rescale.out), (std::vector<std::string>{"5=0.5", "5=1", "5=0", "0=2.5", "0=4"}));
    EXPECT_TRUE(rescale.err.empty()) << rescale.err;

    // The window is off (NaN): the double click completes however slowly
    // vxhost runs; the second one sends nothing, pin 3 holding 5 already.
    const auto reset = vxtest::runVxhost({"gui", vxtest::modulePath("qv_DoubleClickReset.dll"),
        "quorvalt DoubleClick Reset", "store:1=5", "store:2=nan", "0=1", "0=0", "0=1", "0=0", "0=1", "0=0", "0=1",
        "0=0"});
    EXPECT_EQ(reset.status, 0) << reset.err;
    EXPECT_EQ(vxtest::lines(reset.out), (std::vector<std::string>{"3=5"}));
    EXPECT_TRUE(reset.err.empty()) << reset.err;
}

} // namespace
