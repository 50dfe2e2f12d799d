// The module table of VX-GUI-SDK3: every module registered under subtype 1
// with its pin count, and the registrations made in the table's order. Rows
// whose module is not in the file yet are skipped.
#include "gui_host.h"
#include "module_file.h"
#include "test_support.h"
#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using vxhost::ModuleFile;

// One expected table row: the module id and the number of pins it must register with.
struct TableRow {
    const char16_t* id;
    int32_t pins;
};

// In registration order.
const std::vector<TableRow> moduleTable = {
    {u"VX-3DdistanceSDK3", 4},
    {u"VX-7SegmentSDK3", 8},
    {u"VX-Blob-RedirSDK3", 4},
    {u"VX-Blob-SwitchSDK3", 4},
    {u"VX-Bool-RedirSDK3", 4},
    {u"VX-Bool-SwitchSDK3", 4},
    {u"VX-Cart2PolarSDK3", 6},
    {u"VX-Fixed-Bool-SDK3", 2},
    {u"VX-Fixed-Float-SDK3", 2},
    {u"VX-Fixed-Int-SDK3", 2},
    {u"VX-Float-LimitSDK3", 4},
    {u"VX-Float-RedirSDK3", 4},
    {u"VX-Float-SwitchSDK3", 4},
    {u"VX-Hatches-SDK3", 8},
    {u"VX-Int-LimitSDK3", 4},
    {u"VX-Int-RedirSDK3", 4},
    {u"VX-Int2DigitsSDK3", 8},
    {u"VX-Int-SwitchSDK3", 4},
    {u"VX-LogicGateB-AND-SDK3", 2},
    {u"VX-LogicGateB-NAND-SDK3", 3},
    {u"VX-LogicGateB-NOR-SDK3", 3},
    {u"VX-LogicGateB-OR-SDK3", 2},
    {u"VX-LogicGateB-XNOR-SDK3", 3},
    {u"VX-LogicGateB-XOR-SDK3", 3},
    {u"VX-LogicGateI-AND-SDK3", 2},
    {u"VX-LogicGateI-NAND-SDK3", 3},
    {u"VX-LogicGateI-NOR-SDK3", 3},
    {u"VX-LogicGateI-OR-SDK3", 2},
    {u"VX-LogicGateI-XNOR-SDK3", 3},
    {u"VX-LogicGateI-XOR-SDK3", 3},
    {u"VX-LogicGateI-NOT-SDK3", 2},
    {u"VX-MathSDK3", 4},
    {u"VX-Meter-Bool-SDK3", 14},
    {u"VX-Meter-Float-SDK3", 15},
    {u"VX-Meter-Int-SDK3", 14},
    {u"VX-RescaleSDK3", 6},
    {u"VX-Text-AppendSDK3", 2},
    {u"VX-Text-CapitalSDK3", 3},
    {u"VX-Text-SwitchSDK3", 4},
    {u"VX-Text-RedirSDK3", 4},
    {u"VX-Text-SubstrSDK3", 5},
    {u"VX-Volts2dBSDK3", 3},
};

// Lets gtest print a row by its id, converted to UTF-8, in parameter listings and failure
// messages.
std::ostream& operator<<(std::ostream& os, const TableRow& row) { return os << vxhost::utf16ToUtf8(row.id); }

using vxtest::guiFile;

// After sorting, std::unique returns end() only when no two neighbouring ids are equal, so any
// duplicate id fails the first check. The size check fixes the table at 42 rows, so adding or
// removing a row must also change this test.
TEST(GuiModuleTable, FortyTwoDistinctRows)
{
    std::vector<std::u16string> ids;
    for (const TableRow& row : moduleTable)
        ids.emplace_back(row.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.size(), 42u);
}

// Each table row becomes one instance of the test below.
class GuiModuleTableRow : public ::testing::TestWithParam<TableRow> {};

TEST_P(GuiModuleTableRow, RegisteredUnderSubtypeOneWithItsPinCount)
{
    const TableRow& row = GetParam();
    const auto entries = guiFile().modules();
    // Looks up the module by id alone, so a subtype or pin mismatch is reported by the checks
    // below rather than as a missing module.
    auto found = std::find_if(entries.begin(), entries.end(), [&](const vxhost::ModuleEntry& e) { return e.id == row.id; });
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(found->subtype, gmpi::MP_SUB_TYPE_GUI);
    // ASSERT rather than EXPECT: with a wrong count, the index loop below could read past the end
    // of pins.
    ASSERT_EQ(static_cast<int32_t>(found->pins.size()), row.pins);
    // Pins must be numbered densely from zero in order; a row with 4 pins needs indices 0, 1, 2
    // and 3.
    for (int32_t k = 0; k < row.pins; ++k)
        EXPECT_EQ(found->pins[k].index, k);
    // Only subtype 1 finds it.
    EXPECT_EQ(vxhost::GuiModule::creationResult(guiFile(), row.id, gmpi::MP_SUB_TYPE_AUDIO), gmpi::MP_NOSUPPORT);
    EXPECT_EQ(vxhost::GuiModule::creationResult(guiFile(), row.id, gmpi::MP_SUB_TYPE_GUI2), gmpi::MP_NOSUPPORT);
    // Creation sends nothing.
    vxhost::GuiModule m(guiFile(), row.id);
    EXPECT_TRUE(m.host().records.empty());
}

INSTANTIATE_TEST_SUITE_P(Gui, GuiModuleTableRow, ::testing::ValuesIn(moduleTable),
    vxtest::ModuleIdName());

TEST(GuiModuleTableOrder, RegistrationsFollowTheTable)
{
    // Pairs the GUI subtype with every id in table order. Comparing the whole vector checks order,
    // missing rows and extra registrations at once.
    std::vector<std::pair<int32_t, std::u16string>> expected;
    for (const TableRow& row : moduleTable)
        expected.emplace_back(gmpi::MP_SUB_TYPE_GUI, row.id);
    EXPECT_EQ(guiFile().registrations(), expected);
}

TEST(GuiModuleTableOrder, NothingBesidesTheTableIsRegistered)
{
    // The reverse of the lookup test: every module the file holds must match some table row, and
    // the offending id is printed on failure.
    for (const vxhost::ModuleEntry& entry : guiFile().modules())
        EXPECT_TRUE(std::any_of(moduleTable.begin(), moduleTable.end(), [&](const TableRow& row) { return entry.id == row.id; }))
            << vxhost::utf16ToUtf8(entry.id);
}

// What `vxhost list` shows: subtype 1 and the pin count of each table row.
TEST(GuiModuleTableCli, ListShowsEveryModuleWithItsPinCount)
{
    // Runs the command-line tool on the module file. If the status is not 0, the test stops and
    // shows stderr instead of parsing the output of a failed run.
    auto result = vxtest::runVxhost({"list", vxtest::modulePath("VX-GUI-SDK3.sem")});
    ASSERT_EQ(result.status, 0) << result.err;
    // Going by the checks below, each listed id maps to a pair: the subtype as text and the pin
    // count.
    auto shown = vxtest::listedModules(result.out);
    for (const TableRow& row : moduleTable) {
        const std::string id = vxhost::utf16ToUtf8(row.id);
        // Presence is asserted first, so the two lookups below only read rows that the output
        // really contained.
        ASSERT_TRUE(shown.count(id)) << id;
        EXPECT_EQ(shown[id].first, "1") << id;
        EXPECT_EQ(shown[id].second, row.pins) << id;
    }
}

} // namespace
