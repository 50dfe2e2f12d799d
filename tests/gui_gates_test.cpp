// Logic gates of VX-GUI-SDK3 (two-input gates, the int NOT, the growing AND
// and OR gates), driven through the test host as a host drives them: store a
// value, then notify the pin.
#include "gui_host.h"
#include "gui_scenario.h"
#include "module_file.h"

#include <gtest/gtest.h>
#include "test_support.h"

#include <algorithm>
#include <climits>
#include <map>

using vxhost::GuiModule;

namespace {

using vxtest::guiFile;

using vxtest::Bytes;
using vxtest::intBytes;
using vxtest::SentList;
using vxtest::takeSent;

// Narrows each UTF-16 unit to one char for trace text, which reads correctly only for ASCII ids
// like the ones below.
std::string narrow(const char16_t* id)
{
    return std::string(id, id + std::char_traits<char16_t>::length(id));
}

// A gate's pin value as bytes: one byte for bool pins, four for int pins.
struct PinType {
    bool isBool;
    // For bool pins only the low byte of v survives the cast, so 2 stays the byte 2 and 256 would
    // become 0.
    Bytes bytes(int32_t v) const { return isBool ? Bytes{static_cast<uint8_t>(v)} : intBytes(v); }
    // Only stores the value and returns the host's result code. Notifying is a separate
    // firePinHandler call, except where a gate reacts to the store itself.
    int32_t store(GuiModule& m, int32_t pin, int32_t v) const
    {
        return isBool ? m.storeByte(pin, static_cast<uint8_t>(v)) : m.storeInt(pin, v);
    }
};
constexpr PinType boolPins{true};
constexpr PinType intPins{false};

// ---- Registration ------------------------------------------------------------

struct Layout {
    // Registered layout of one gate: pin data type codes by index, 4 for the bool gates and 8 for
    // the int gates, as the list output further down prints them.
    const char16_t* id;
    std::vector<int32_t> types;
};

// All thirteen gates. The two-input gates and NOT have their full pins here. The AND and OR gates
// start with only pins 0 and 1 and gain pins when a store goes past them.
const Layout gateModules[] = {
    {u"VX-LogicGateB-AND-SDK3", {4, 4}},
    {u"VX-LogicGateB-NAND-SDK3", {4, 4, 4}},
    {u"VX-LogicGateB-NOR-SDK3", {4, 4, 4}},
    {u"VX-LogicGateB-OR-SDK3", {4, 4}},
    {u"VX-LogicGateB-XNOR-SDK3", {4, 4, 4}},
    {u"VX-LogicGateB-XOR-SDK3", {4, 4, 4}},
    {u"VX-LogicGateI-AND-SDK3", {8, 8}},
    {u"VX-LogicGateI-NAND-SDK3", {8, 8, 8}},
    {u"VX-LogicGateI-NOR-SDK3", {8, 8, 8}},
    {u"VX-LogicGateI-OR-SDK3", {8, 8}},
    {u"VX-LogicGateI-XNOR-SDK3", {8, 8, 8}},
    {u"VX-LogicGateI-XOR-SDK3", {8, 8, 8}},
    {u"VX-LogicGateI-NOT-SDK3", {8, 8}},
};

TEST(GuiGatesFrame, RegisteredUnderSubtypeOneWithTheirLayouts)
{
    // Keyed by id, so each layout below is looked up no matter where the file lists it.
    std::map<std::u16string, vxhost::ModuleEntry> registered;
    for (const auto& entry : guiFile().modules())
        registered[entry.id] = entry;
    for (const Layout& layout : gateModules) {
        SCOPED_TRACE(narrow(layout.id));
        auto it = registered.find(layout.id);
        // Asserted, because the checks that follow dereference the iterator.
        ASSERT_NE(it, registered.end());
        EXPECT_EQ(it->second.subtype, 1);
        ASSERT_EQ(it->second.pins.size(), layout.types.size());
        for (size_t i = 0; i < layout.types.size(); ++i) {
            EXPECT_EQ(it->second.pins[i].index, static_cast<int32_t>(i));
            EXPECT_EQ(it->second.pins[i].dataType, layout.types[i]);
        }
        // A gate is created only under the GUI subtype; asking for the audio or GUI2 subtype
        // answers MP_NOSUPPORT.
        EXPECT_EQ(GuiModule::creationResult(guiFile(), layout.id, gmpi::MP_SUB_TYPE_AUDIO), gmpi::MP_NOSUPPORT);
        EXPECT_EQ(GuiModule::creationResult(guiFile(), layout.id, gmpi::MP_SUB_TYPE_GUI2), gmpi::MP_NOSUPPORT);
    }
}

// Lines read as subtype, tab, id, tab, then index:type for each pin. The expected order puts NOT
// between NOR and OR, unlike the table above, so the comparison also fixes the order vxhost
// prints.
TEST(GuiGatesFrame, VxhostListShowsTheThirteenGatesUnderSubtypeOne)
{
    const auto result = vxtest::runVxhost({"list", vxtest::modulePath("VX-GUI-SDK3.sem")});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> gates;
    for (const std::string& line : vxtest::lines(result.out))
        if (line.find("LogicGate") != std::string::npos)
            gates.push_back(line);
    EXPECT_EQ(gates, (std::vector<std::string>{
                         "1\tVX-LogicGateB-AND-SDK3\t0:4 1:4",
                         "1\tVX-LogicGateB-NAND-SDK3\t0:4 1:4 2:4",
                         "1\tVX-LogicGateB-NOR-SDK3\t0:4 1:4 2:4",
                         "1\tVX-LogicGateB-OR-SDK3\t0:4 1:4",
                         "1\tVX-LogicGateB-XNOR-SDK3\t0:4 1:4 2:4",
                         "1\tVX-LogicGateB-XOR-SDK3\t0:4 1:4 2:4",
                         "1\tVX-LogicGateI-AND-SDK3\t0:8 1:8",
                         "1\tVX-LogicGateI-NAND-SDK3\t0:8 1:8 2:8",
                         "1\tVX-LogicGateI-NOR-SDK3\t0:8 1:8 2:8",
                         "1\tVX-LogicGateI-NOT-SDK3\t0:8 1:8",
                         "1\tVX-LogicGateI-OR-SDK3\t0:8 1:8",
                         "1\tVX-LogicGateI-XNOR-SDK3\t0:8 1:8 2:8",
                         "1\tVX-LogicGateI-XOR-SDK3\t0:8 1:8 2:8",
                     }));
}

// These four accept stores beyond their last pin, so the index-beyond check below does not apply
// to them.
const char16_t* const growingGateIds[] = {
    u"VX-LogicGateB-AND-SDK3", u"VX-LogicGateB-OR-SDK3", u"VX-LogicGateI-AND-SDK3", u"VX-LogicGateI-OR-SDK3"};

TEST(GuiGatesFrame, CreationStartUpAndIndexesBeyondThePins)
{
    for (const Layout& layout : gateModules) {
        SCOPED_TRACE(narrow(layout.id));
        GuiModule m(guiFile(), layout.id);
        EXPECT_EQ(m.startUp(), gmpi::MP_OK);
        const int32_t beyond = static_cast<int32_t>(layout.types.size());
        // Notifying one past the last pin or a negative index fails for every gate.
        EXPECT_EQ(m.firePinHandler(beyond), gmpi::MP_FAIL);
        EXPECT_EQ(m.firePinHandler(-1), gmpi::MP_FAIL);
        EXPECT_EQ(m.storeInt(-1, 1), gmpi::MP_FAIL);
        const bool grows = std::any_of(std::begin(growingGateIds), std::end(growingGateIds),
            [&](const char16_t* id) { return std::u16string(id) == layout.id; });
        // A growing gate would create pins here and might send a result, so only the other gates
        // are checked for a failing store.
        if (!grows) {
            EXPECT_EQ(m.storeInt(beyond, 1), gmpi::MP_FAIL);
        }
        // Neither startUp nor the failed calls may leave anything in the host's records.
        EXPECT_TRUE(m.host().records.empty());
    }
}

// ---- Two-input gates -----------------------------------------------------------

const int32_t boolInputs[] = {0, 1, 2};           // bytes as stored by the host
// Covers a negative value, 0, 1 and values above 1, so that both directions of the int clamp are
// exercised.
const int32_t intInputs[] = {-5, 0, 1, 3, 7};

// Results by row (input A) and column (input B) in the order of the inputs
// above, for a notification of pin 0 and of pin 1. The int NOR, XNOR and XOR
// clamp only the notified input before comparing, hence two tables.
struct TwoInputGate {
    const char16_t* id;
    PinType type;
    // Set only for the gates whose two tables differ. For the others the same table is given
    // twice.
    bool clampsNotifiedInput;
    std::vector<const char*> notifiedA;
    std::vector<const char*> notifiedB;
};

// Worked example from the data: the bool NAND reads 1 for A=1, B=2, so a stored byte 2 does not
// make that gate see two ones. For the int XNOR notified on pin 0 with A=3, B=3, A is clamped to 1
// while B stays 3, so the cell reads 0.
const TwoInputGate twoInputGates[] = {
    {u"VX-LogicGateB-NAND-SDK3", boolPins, false, {"111", "101", "111"}, {"111", "101", "111"}},
    {u"VX-LogicGateB-NOR-SDK3", boolPins, false, {"100", "000", "000"}, {"100", "000", "000"}},
    {u"VX-LogicGateB-XNOR-SDK3", boolPins, false, {"100", "010", "001"}, {"100", "010", "001"}},
    {u"VX-LogicGateB-XOR-SDK3", boolPins, false, {"011", "101", "110"}, {"011", "101", "110"}},
    {u"VX-LogicGateI-NAND-SDK3", intPins, false,
        {"11111", "11111", "11000", "11000", "11000"},
        {"11111", "11111", "11000", "11000", "11000"}},
    {u"VX-LogicGateI-NOR-SDK3", intPins, true,
        {"11000", "11000", "00000", "00000", "00000"},
        {"11000", "11000", "00000", "00000", "00000"}},
    {u"VX-LogicGateI-XNOR-SDK3", intPins, true,
        {"01000", "01000", "00100", "00100", "00100"},
        {"00000", "11000", "00111", "00000", "00000"}},
    {u"VX-LogicGateI-XOR-SDK3", intPins, true,
        {"10111", "10111", "11011", "11011", "11011"},
        {"11111", "00111", "11000", "11111", "11111"}},
};

// Stores a and b, optionally has the host put `outputBefore` into pin 2, then
// notifies one input; checks the exact sends: the clamped input first (int
// NOR, XNOR, XOR only), then pin 2 when the result differs from what it held.
TEST(GuiTwoInputGates, TruthTablesWithClampWrittenBackFirst)
{
    for (const TwoInputGate& gate : twoInputGates) {
        // The bool gates are driven with the byte inputs and the int gates with the int inputs, so
        // that each table's rows and columns match.
        const std::vector<int32_t> inputs = gate.type.isBool ? std::vector<int32_t>(std::begin(boolInputs), std::end(boolInputs))
                                                             : std::vector<int32_t>(std::begin(intInputs), std::end(intInputs));
        for (int32_t notified : {0, 1}) {
            const auto& table = notified == 0 ? gate.notifiedA : gate.notifiedB;
            // Asserted, because the loops below index each table row by the input count.
            ASSERT_EQ(table.size(), inputs.size());
            for (size_t row = 0; row < inputs.size(); ++row) {
                for (size_t col = 0; col < inputs.size(); ++col) {
                    const int32_t a = inputs[row];
                    const int32_t b = inputs[col];
                    // Each table cell is a digit character turned into 0 or 1.
                    const int32_t r = table[row][col] - '0';
                    // Pin 2 is run both at its initial 0 and after the host has set it to 1.
                    // Together these cover a result that changes the output and one that does not.
                    for (int32_t outputBefore : {0, 1}) {
                        SCOPED_TRACE(narrow(gate.id) + " A=" + std::to_string(a) + " B=" + std::to_string(b) +
                            " notified pin " + std::to_string(notified) + " pin 2 before " + std::to_string(outputBefore));
                        // A new module for each cell, so that no clamp or output from an earlier
                        // cell carries over.
                        GuiModule m(guiFile(), gate.id);
                        ASSERT_EQ(gate.type.store(m, 0, a), gmpi::MP_OK);
                        ASSERT_EQ(gate.type.store(m, 1, b), gmpi::MP_OK);
                        // Storing 1 into pin 2 and firing its handler sets what the gate takes pin
                        // 2 to hold. From then on, only a different result is sent.
                        if (outputBefore != 0) {
                            ASSERT_EQ(gate.type.store(m, 2, outputBefore), gmpi::MP_OK);
                            ASSERT_EQ(m.firePinHandler(2), gmpi::MP_OK); // the empty handler
                        }
                        ASSERT_EQ(m.firePinHandler(notified), gmpi::MP_OK);

                        SentList expected;
                        const int32_t x = notified == 0 ? a : b;
                        // For example, a notified 3 is sent back as 1 and a notified -5 as 0.
                        // Inputs of 0 and 1 are left alone and not sent.
                        if (gate.clampsNotifiedInput && x > 1)
                            expected.push_back({notified, intBytes(1)});
                        if (gate.clampsNotifiedInput && x < 0)
                            expected.push_back({notified, intBytes(0)});
                        // The output goes out only when the result differs. When the result is 0
                        // and pin 2 was never set, nothing is sent for it.
                        if (r != outputBefore)
                            expected.push_back({2, gate.type.bytes(r)});
                        EXPECT_EQ(takeSent(m), expected);

                        // Notified again with nothing changed: nothing is sent.
                        m.firePinHandler(notified);
                        // The clamped input already holds its clamped value and the output already
                        // holds the result, so a second notification changes and sends nothing.
                        EXPECT_TRUE(takeSent(m).empty());
                    }
                }
            }
        }
    }
}

TEST(GuiTwoInputGates, FirstNotificationSendsOneExceptForXor)
{
    // With every pin at 0, NAND, NOR and XNOR give 1, which differs from the output's initial 0
    // and is sent. XOR gives 0, so nothing goes out.
    const std::pair<const char16_t*, Bytes> firstSends[] = {
        {u"VX-LogicGateB-NAND-SDK3", {1}},
        {u"VX-LogicGateB-NOR-SDK3", {1}},
        {u"VX-LogicGateB-XNOR-SDK3", {1}},
        {u"VX-LogicGateB-XOR-SDK3", {}},
        {u"VX-LogicGateI-NAND-SDK3", intBytes(1)},
        {u"VX-LogicGateI-NOR-SDK3", intBytes(1)},
        {u"VX-LogicGateI-XNOR-SDK3", intBytes(1)},
        {u"VX-LogicGateI-XOR-SDK3", {}},
    };
    for (const auto& [id, bytes] : firstSends) {
        for (int32_t notified : {0, 1}) {
            SCOPED_TRACE(narrow(id) + " notified pin " + std::to_string(notified));
            GuiModule m(guiFile(), id);
            EXPECT_EQ(m.startUp(), gmpi::MP_OK);
            EXPECT_TRUE(takeSent(m).empty()); // nothing until an input is notified
            EXPECT_EQ(m.firePinHandler(notified), gmpi::MP_OK);
            // An empty byte list stands for no send at all, rather than for a send of no bytes.
            EXPECT_EQ(takeSent(m), (bytes.empty() ? SentList{} : SentList{{2, bytes}}));
        }
    }
}

// Pin 0 is clamped from 5 to 1 and compared with the unclamped 5, so XOR gives 1. Then pin 1 is
// clamped to 1 too, the inputs are equal, and XOR falls to 0.
TEST(GuiTwoInputGates, IntXorClampsEachNotifiedInputInTurn)
{
    GuiModule m(guiFile(), u"VX-LogicGateI-XOR-SDK3");
    m.storeInt(0, 5);
    m.storeInt(1, 5);
    m.firePinHandler(0); // 1 against the unclamped 5
    EXPECT_EQ(takeSent(m), (SentList{{0, intBytes(1)}, {2, intBytes(1)}}));
    m.firePinHandler(1); // 1 against 1
    EXPECT_EQ(takeSent(m), (SentList{{1, intBytes(1)}, {2, intBytes(0)}}));
}

// setInt both stores and notifies. INT32_MIN in pin 1 is sent back as 0 and equals A's 0, so XNOR
// gives 1. INT32_MAX in pin 0 is sent back as 1 and differs from B's 0, so XNOR gives 0.
TEST(GuiTwoInputGates, ClampAtTheEndsOfTheIntRange)
{
    GuiModule m(guiFile(), u"VX-LogicGateI-XNOR-SDK3");
    m.setInt(1, INT32_MIN);
    m.setInt(0, INT32_MAX);
    EXPECT_EQ(takeSent(m), (SentList{{1, intBytes(0)}, {2, intBytes(1)}, {0, intBytes(1)}, {2, intBytes(0)}}));
}

TEST(GuiTwoInputGates, BoolInputFromAFourByteValueCountsAsOne)
{
    // The host's four-byte 5 is stored as 1, so the NAND sees two ones.
    GuiModule m(guiFile(), u"VX-LogicGateB-NAND-SDK3");
    m.setInt(0, 5);
    m.setInt(1, 5);
    // The first set sees A=1 and B=0, so the NAND sends 1. The second sees two ones and sends 0.
    EXPECT_EQ(takeSent(m), (SentList{{2, {1}}, {2, {0}}}));
}

// ---- NOT -------------------------------------------------------------------------

TEST(GuiNot, EachSideSetsTheOtherClampedOrInverted)
{
    // Only 0 and 1 are inverted. Negative values clamp to 0 and values above 1 clamp to 1, and a
    // clamped value is passed on without inversion, so 2 and 9 give 1 while -1 gives 0.
    const std::pair<int32_t, int32_t> rule[] = {
        {INT32_MIN, 0}, {-3, 0}, {-1, 0}, {0, 1}, {1, 0}, {2, 1}, {9, 1}, {INT32_MAX, 1},
    };
    for (int32_t source : {0, 1}) {
        // The rule runs in both directions: a set on either side writes the other side.
        const int32_t target = 1 - source;
        for (const auto& [v, expected] : rule) {
            SCOPED_TRACE("pin " + std::to_string(source) + " = " + std::to_string(v));
            GuiModule m(guiFile(), u"VX-LogicGateI-NOT-SDK3");
            m.storeInt(target, 42); // so that every result differs from the target
            ASSERT_EQ(m.setInt(source, v), gmpi::MP_OK);
            // Only the target is written: the source is not sent back, and the
            // write into the target runs no handler.
            EXPECT_EQ(takeSent(m), (SentList{{target, intBytes(expected)}}));
            // The target already holds the result, so notifying the source again sends nothing.
            m.firePinHandler(source);
            EXPECT_TRUE(takeSent(m).empty());
        }
    }
}

// Setting 9 on pin 0 sends 1 to pin 1. Notifying pin 1, which holds 1, inverts it into pin 0 as 0.
// Setting 1 on pin 0 then inverts to 0 on pin 1.
TEST(GuiNot, ClampedValueIsNotInvertedAndTheOtherSideAnswersBack)
{
    GuiModule m(guiFile(), u"VX-LogicGateI-NOT-SDK3");
    m.setInt(0, 9);
    EXPECT_EQ(takeSent(m), (SentList{{1, intBytes(1)}}));
    m.firePinHandler(1); // pin 1 holds 1: pin 0 (9) becomes 0
    EXPECT_EQ(takeSent(m), (SentList{{0, intBytes(0)}}));
    m.setInt(0, 1); // pin 1 still holds 1
    EXPECT_EQ(takeSent(m), (SentList{{1, intBytes(0)}}));
}

// ---- Growing gates -----------------------------------------------------------

struct GrowingGate {
    const char16_t* id;
    PinType type;
    // Selects which result column of the input cases below applies.
    bool isAnd;
};

// Pin 0 is the output and pin 1 the first input. Higher input pins appear only when a store
// reaches them.
const GrowingGate growingGates[] = {
    {u"VX-LogicGateB-AND-SDK3", boolPins, true},
    {u"VX-LogicGateB-OR-SDK3", boolPins, false},
    {u"VX-LogicGateI-AND-SDK3", intPins, true},
    {u"VX-LogicGateI-OR-SDK3", intPins, false},
};

// The value of pin 0 as the host sees it: the last one sent, 0 before any.
int32_t lastOutput(const SentList& list, const PinType& type)
{
    int32_t out = 0;
    // The later sends override earlier ones, so a result that changed several times during a case
    // counts only at its final value.
    for (const auto& [pin, bytes] : list) {
        if (pin != 0)
            continue;
        if (type.isBool)
            out = bytes.at(0);
        else
            std::memcpy(&out, bytes.data(), 4);
    }
    return out;
}

// Asks the module to refresh its pin list, so that pins created by stores show up in the result.
std::vector<int32_t> pinIndexes(GuiModule& m)
{
    std::vector<int32_t> out;
    for (const auto& pin : m.refreshPins())
        out.push_back(pin.index);
    return out;
}

TEST(GuiGrowingGates, NewGateSendsNothingAtStartUpAndFollowsPinOne)
{
    for (const GrowingGate& gate : growingGates) {
        SCOPED_TRACE(narrow(gate.id));
        GuiModule m(guiFile(), gate.id);
        EXPECT_EQ(m.startUp(), gmpi::MP_OK);
        // The result over a lone 0 input is 0, which equals the output's initial 0, so startUp
        // sends nothing.
        EXPECT_TRUE(takeSent(m).empty());
        gate.type.store(m, 1, 1);
        EXPECT_TRUE(takeSent(m).empty()); // a store into pin 1 waits for its notification
        // Notifying pin 1 recomputes the result to 1 and sends it. Firing again changes nothing
        // and sends nothing.
        EXPECT_EQ(m.firePinHandler(1), gmpi::MP_OK);
        EXPECT_EQ(takeSent(m), (SentList{{0, gate.type.bytes(1)}}));
        m.firePinHandler(1);
        EXPECT_TRUE(takeSent(m).empty());
    }
}

// Values stored before startUp count. A byte 2 or an int 5 in pin 1 is true, so startUp computes 1
// and sends it on pin 0.
TEST(GuiGrowingGates, StartUpGivesTheResultOfValuesStoredBefore)
{
    for (const GrowingGate& gate : growingGates) {
        SCOPED_TRACE(narrow(gate.id));
        GuiModule m(guiFile(), gate.id);
        gate.type.store(m, 1, gate.type.isBool ? 2 : 5);
        EXPECT_TRUE(takeSent(m).empty());
        EXPECT_EQ(m.startUp(), gmpi::MP_OK);
        EXPECT_EQ(takeSent(m), (SentList{{0, gate.type.bytes(1)}}));
    }
}

// Inputs for pins 1, 2, ... and the result over all of them.
struct Inputs {
    std::vector<int32_t> values;
    int32_t andResult;
    int32_t orResult;
};

// In both gates a byte 2 counts as true, as in {2, 0}: the AND gives 0 and the OR gives 1.
const Inputs boolCases[] = {
    {{0}, 0, 0}, {{1}, 1, 1}, {{2}, 1, 1},
    {{1, 2}, 1, 1}, {{2, 0}, 0, 1}, {{0, 0}, 0, 0},
    {{1, 1, 1, 1}, 1, 1}, {{1, 1, 0, 1}, 0, 1}, {{0, 0, 0, 2}, 0, 1}, {{0, 0, 0, 0}, 0, 0},
};
// Int inputs above 1 count as true, while 0 and negative values count as false. So {5, -1, 3}
// gives AND 0 and OR 1, and {INT32_MIN, 0, -1} gives 0 for both.
const Inputs intCases[] = {
    {{-5}, 0, 0}, {{0}, 0, 0}, {{1}, 1, 1}, {{7}, 1, 1},
    {{5, 1, 3}, 1, 1}, {{5, 1, 0}, 0, 1}, {{5, -1, 3}, 0, 1}, {{3, 7, 1, 3}, 1, 1},
    {{0, -5, 0}, 0, 0}, {{-5, 0, 2}, 0, 1}, {{INT32_MIN, 0, -1}, 0, 0}, {{INT32_MAX, 1, 1}, 1, 1},
};

TEST(GuiGrowingGates, ResultOverPinOneAndEveryCreatedPin)
{
    for (const GrowingGate& gate : growingGates) {
        const auto& cases = gate.type.isBool ? std::vector<Inputs>(std::begin(boolCases), std::end(boolCases))
                                             : std::vector<Inputs>(std::begin(intCases), std::end(intCases));
        for (const Inputs& c : cases) {
            std::string trace = narrow(gate.id);
            for (int32_t v : c.values)
                trace += " " + std::to_string(v);
            SCOPED_TRACE(trace);
            GuiModule m(guiFile(), gate.id);
            // Started first, so that the stores below run against a started gate.
            ASSERT_EQ(m.startUp(), gmpi::MP_OK);
            // Created pins first (each store recomputes), pin 1 last.
            for (size_t k = 1; k < c.values.size(); ++k)
                ASSERT_EQ(gate.type.store(m, static_cast<int32_t>(k + 1), c.values[k]), gmpi::MP_OK);
            // Pin 1 is stored and notified last, so the final pin-0 send covers every input. Where
            // the result stays 0, nothing is sent and lastOutput's default 0 matches.
            ASSERT_EQ(gate.type.store(m, 1, c.values[0]), gmpi::MP_OK);
            ASSERT_EQ(m.firePinHandler(1), gmpi::MP_OK);
            EXPECT_EQ(lastOutput(takeSent(m), gate.type), gate.isAnd ? c.andResult : c.orResult);
        }
    }
}

TEST(GuiGrowingGates, StoreBeyondTheLastPinCreatesTheMissingOnes)
{
    for (const GrowingGate& gate : growingGates) {
        SCOPED_TRACE(narrow(gate.id));
        GuiModule m(guiFile(), gate.id);
        m.startUp();
        // Pins 2 to 4 created, 4 holding 1; pin 1 is 0, so an AND stays 0
        // and an OR turns 1 inside the store, before any notification.
        EXPECT_EQ(gate.type.store(m, 4, 1), gmpi::MP_OK);
        EXPECT_EQ(takeSent(m), (gate.isAnd ? SentList{} : SentList{{0, gate.type.bytes(1)}}));
        // Storing at index 4 created pins 2 and 3 along with 4, so the pins now run 0 to 4 without
        // a gap.
        EXPECT_EQ(pinIndexes(m), (std::vector<int32_t>{0, 1, 2, 3, 4}));
        for (const auto& pin : m.pins())
            EXPECT_EQ(pin.dataType, gate.type.isBool ? gmpi::MP_BOOL : gmpi::MP_INT);
        // Created pins have no handler: their notifications answer 0 and do
        // nothing; beyond them the index is unknown.
        for (int32_t index : {2, 3, 4})
            EXPECT_EQ(m.firePinHandler(index), gmpi::MP_OK);
        // Index 5 is past the last created pin, so it is unknown and fails.
        EXPECT_EQ(m.firePinHandler(5), gmpi::MP_FAIL);
        EXPECT_TRUE(takeSent(m).empty());

        // A store below the highest pin creates nothing and still recomputes.
        EXPECT_EQ(gate.type.store(m, 6, 0), gmpi::MP_OK);
        // Storing into pin 6 created pins 5 and 6, giving seven pins, 0 to 6.
        EXPECT_EQ(pinIndexes(m).size(), 7u);
        EXPECT_EQ(gate.type.store(m, 1, 1), gmpi::MP_OK);
        EXPECT_EQ(gate.type.store(m, 3, 0), gmpi::MP_OK);
        EXPECT_EQ(pinIndexes(m).size(), 7u);
        EXPECT_TRUE(takeSent(m).empty()); // AND: 1,0,0,1,0,0 gives 0; OR already 1
        for (int32_t index : {2, 3, 5, 6})
            gate.type.store(m, index, 1);
        // After pins 2, 3, 5 and 6 are set to 1, every input from 1 to 6 holds 1. The AND rises to
        // 1 on the store that completes the set and sends it once, while the OR was already 1.
        EXPECT_EQ(takeSent(m), (gate.isAnd ? SentList{{0, gate.type.bytes(1)}} : SentList{}));
        gate.type.store(m, 3, 0);
        // One false input makes the AND fall back to 0, and the OR stays 1.
        EXPECT_EQ(takeSent(m), (gate.isAnd ? SentList{{0, gate.type.bytes(0)}} : SentList{}));
    }
}

TEST(GuiGrowingGates, BoolOrTakesTheByteTwoAsTrueDuringTheStore)
{
    GuiModule m(guiFile(), u"VX-LogicGateB-OR-SDK3");
    m.startUp();
    // Index 3 creates pins 2 and 3. The byte 2 counts as true, so the OR sends 1 inside the store.
    EXPECT_EQ(m.storeByte(3, 2), gmpi::MP_OK);
    EXPECT_EQ(takeSent(m), (SentList{{0, {1}}}));
    // Pin 3 is a created pin without a handler, so the notification succeeds and sends nothing.
    EXPECT_EQ(m.firePinHandler(3), gmpi::MP_OK);
    EXPECT_TRUE(takeSent(m).empty());
}

TEST(GuiGrowingGates, BoolAndFallsWhenNewFalsePinsAppear)
{
    GuiModule m(guiFile(), u"VX-LogicGateB-AND-SDK3");
    m.startUp();
    // Pin 1 is still 0 here, so these two stores leave the AND at 0 and send nothing.
    m.storeByte(2, 1);
    m.storeByte(3, 1);
    m.setByte(1, 1);
    EXPECT_EQ(takeSent(m), (SentList{{0, {1}}}));
    // The new pins 4 and 5 start false, so the AND falls from 1 to 0 inside the store.
    EXPECT_EQ(m.storeByte(6, 1), gmpi::MP_OK); // creates 4 and 5 false
    EXPECT_EQ(takeSent(m), (SentList{{0, {0}}}));
}

TEST(GuiGrowingGates, StoresIntoPinsZeroOneAndNegativeIndexes)
{
    for (const GrowingGate& gate : growingGates) {
        SCOPED_TRACE(narrow(gate.id));
        GuiModule m(guiFile(), gate.id);
        m.startUp();
        // Negative indexes, down to INT32_MIN, fail rather than creating pins.
        EXPECT_EQ(gate.type.store(m, -1, 1), gmpi::MP_FAIL);
        EXPECT_EQ(gate.type.store(m, INT32_MIN, 1), gmpi::MP_FAIL);
        // The host's 1 in pin 0 stands until the next recompute.
        EXPECT_EQ(gate.type.store(m, 0, 1), gmpi::MP_OK);
        EXPECT_EQ(m.firePinHandler(0), gmpi::MP_OK);
        // Notifying pin 0 recomputes nothing, so the host's 1 stays and nothing is sent.
        EXPECT_TRUE(takeSent(m).empty());
        EXPECT_EQ(pinIndexes(m), (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(m.firePinHandler(1), gmpi::MP_OK);
        // Pin 0 was not treated as an input, and no pins were created. Notifying pin 1 recomputes
        // 0 over pin 1's 0, which differs from the 1 in pin 0, so 0 is sent.
        EXPECT_EQ(takeSent(m), (SentList{{0, gate.type.bytes(0)}}));
    }
}

TEST(GuiGrowingGates, IndexesAboveTheBoundCreateStoreAndRecomputeNothing)
{
    for (const GrowingGate& gate : growingGates) {
        SCOPED_TRACE(narrow(gate.id));
        GuiModule m(guiFile(), gate.id);
        m.startUp();
        // With 1 in pin 0, any recompute over the 0 in pin 1 would send 0. The empty send list
        // below therefore shows that no recompute ran.
        gate.type.store(m, 0, 1); // a recompute would send 0
        for (int32_t index : {1025, 4096, INT32_MAX}) {
            // Indexes from 1025 up, INT32_MAX included, fail for both the store and the
            // notification.
            EXPECT_EQ(gate.type.store(m, index, 1), gmpi::MP_FAIL);
            EXPECT_EQ(m.firePinHandler(index), gmpi::MP_FAIL);
        }
        EXPECT_TRUE(takeSent(m).empty());
        EXPECT_EQ(pinIndexes(m), (std::vector<int32_t>{0, 1}));

        // The bound itself is accepted: every pin up to it is created and
        // the result (AND 0, OR 1) replaces what pin 0 holds.
        if (!gate.isAnd)
            gate.type.store(m, 0, 0);
        EXPECT_EQ(gate.type.store(m, 1024, 1), gmpi::MP_OK);
        EXPECT_EQ(takeSent(m), (SentList{{0, gate.type.bytes(gate.isAnd ? 0 : 1)}}));
        const auto indexes = pinIndexes(m);
        // The pins run from 0 to 1024, which makes 1025 pins.
        ASSERT_EQ(indexes.size(), 1025u);
        EXPECT_EQ(indexes.back(), 1024);
        // Pin 1024 is the highest created pin, so its notification succeeds.
        EXPECT_EQ(m.firePinHandler(1024), gmpi::MP_OK);
        EXPECT_EQ(gate.type.store(m, 1025, 1), gmpi::MP_FAIL);
        EXPECT_EQ(pinIndexes(m).size(), 1025u);
    }
}

// ---- vxhost gui ------------------------------------------------------------------

TEST(GuiGatesVxhost, SequencesPrintWhatTheGateSends)
{
    struct Sequence {
        const char* id;
        std::vector<std::string> steps;
        std::vector<std::string> out;
        std::vector<std::string> err;
    };
    // Each step is a set (pin=value, a store then a notification), store:, or notify:, and byte:
    // marks a one-byte value. Each send prints pin=value. For example, the bool XNOR with A=1 and
    // B=2 computes 0, equal to pin 2's 0, so nothing prints, while the bool XOR computes 1 and
    // prints 2=1.
    const Sequence sequences[] = {
        // Int NOR with B = 0, A = 7: A is sent back as 1, then pin 2 falls.
        {"VX-LogicGateI-NOR-SDK3", {"notify:1", "0=7"}, {"2=1", "0=1", "2=0"}, {}},
        // Int XNOR with A = 0, B = -4: B is sent back as 0, then pin 2 rises.
        {"VX-LogicGateI-XNOR-SDK3", {"1=-4"}, {"1=0", "2=1"}, {}},
        {"VX-LogicGateB-XNOR-SDK3", {"store:0=1", "1=byte:2"}, {}, {}},
        {"VX-LogicGateB-XOR-SDK3", {"store:0=1", "1=byte:2"}, {"2=1"}, {}},
        {"VX-LogicGateI-NOT-SDK3", {"0=-3", "0=9", "notify:1"}, {"1=1", "0=0"}, {}},
        // A store into a created pin recomputes before its notification.
        {"VX-LogicGateB-OR-SDK3", {"store:3=byte:2", "notify:3", "notify:4"}, {"0=1"}, {"result -1"}},
        {"VX-LogicGateI-AND-SDK3", {"1=5", "2=1", "3=3", "4=-1"}, {"0=1", "0=0"}, {}},
        {"VX-LogicGateI-OR-SDK3", {"1025=1", "1024=2"}, {"0=1"}, {"result -1", "result -1"}},
    };
    // The NOT sequence prints nothing for -3, because 0 equals pin 1's initial 0. The int AND
    // prints 0=1 for the 5 and stays there through the true 1 and 3, until -1 makes it fall.
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.id);
        std::vector<std::string> args = {"gui", vxtest::modulePath("VX-GUI-SDK3.sem"), s.id};
        args.insert(args.end(), s.steps.begin(), s.steps.end());
        const auto result = vxtest::runVxhost(args);
        // vxhost exits 0 even when a step fails. A failure shows up only as lines on the error
        // stream.
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(vxtest::lines(result.out), s.out);
        EXPECT_EQ(vxtest::lines(result.err), s.err);
    }
}

} // namespace
