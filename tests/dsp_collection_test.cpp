// The module table of VX-DSP-SDK3: every module registered under subtype 0
// with its pin count, and the registrations made in the table's order.
#include "module_file.h"
#include "test_support.h"
#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using vxhost::ModuleFile;

// One expected module: its id and its pin count, with the pins expected at indices 0 through pins
// - 1.
struct TableRow {
    const char16_t* id;
    int32_t pins;
};

// In registration order.
const std::vector<TableRow> moduleTable = {
    {u"VX-WaveshaperSDK3", 5},
    {u"VX-StBalanceSDK3", 6},
    {u"VX-SoftclipSDK3", 3},
    {u"VX-Polar2CartSDK3", 6},
    {u"VX-Matrix4xSDK3", 24},
    {u"VX-Math2SDK3", 3},
    {u"VX-Limit2SDK3", 6},
    {u"VX-Foldback2SDK3", 4},
    {u"VX-Cart2Polar-DSP-SDK3", 7},
    {u"VX-BoosterSDK3", 4},
    {u"VX-BiQuadSDK3", 14},
    {u"VX-WaveShaper2SDK3", 3},
};

// Lets gtest print a row by its id converted to UTF-8.
std::ostream& operator<<(std::ostream& os, const TableRow& row) { return os << vxhost::utf16ToUtf8(row.id); }

using vxtest::dspFile;

class ModuleTable : public ::testing::TestWithParam<TableRow> {};

TEST_P(ModuleTable, RegisteredUnderSubtypeZeroWithItsPinCount)
{
    const TableRow& row = GetParam();
    const auto entries = dspFile().modules();
    auto found = std::find_if(entries.begin(), entries.end(), [&](const vxhost::ModuleEntry& e) { return e.id == row.id; });
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(found->subtype, gmpi::MP_SUB_TYPE_AUDIO);
    // Asserted before the loop, so that pins[i] below stays in range.
    ASSERT_EQ(static_cast<int32_t>(found->pins.size()), row.pins);
    // Pins must be numbered contiguously from 0, in order.
    for (int32_t i = 0; i < row.pins; ++i)
        EXPECT_EQ(found->pins[i].index, i);
}

// Runs one instance of the test per table row, each named by its module id.
INSTANTIATE_TEST_SUITE_P(Dsp, ModuleTable, ::testing::ValuesIn(moduleTable),
    vxtest::ModuleIdName());

TEST(ModuleTableOrder, RegistrationsFollowTheTable)
{
    // The whole list of registrations is compared as one value, so a wrong order, a duplicate or
    // an extra entry each fail.
    std::vector<std::pair<int32_t, std::u16string>> expected;
    for (const TableRow& row : moduleTable)
        expected.emplace_back(gmpi::MP_SUB_TYPE_AUDIO, row.id);
    EXPECT_EQ(dspFile().registrations(), expected);
}

TEST(ModuleTableOrder, NothingBesidesTheTableIsRegistered)
{
    // The reverse of the per-row check: every module the file reports must appear in the table.
    for (const vxhost::ModuleEntry& entry : dspFile().modules())
        EXPECT_TRUE(std::any_of(moduleTable.begin(), moduleTable.end(), [&](const TableRow& row) { return entry.id == row.id; }))
            << vxhost::utf16ToUtf8(entry.id);
}

// What `vxhost list` shows: subtype 0 and the pin count of each table row.
TEST(ModuleTableCli, ListShowsEveryModuleWithItsPinCount)
{
    // The parsed listing is used as a map from each id to its subtype as text and its pin count.
    auto result = vxtest::runVxhost({"list", vxtest::modulePath("VX-DSP-SDK3.sem")});
    ASSERT_EQ(result.status, 0) << result.err;
    auto shown = vxtest::listedModules(result.out);
    for (const TableRow& row : moduleTable) {
        const std::string id = vxhost::utf16ToUtf8(row.id);
        // Asserted first because shown[id] below would otherwise insert an empty entry for a
        // missing id.
        ASSERT_TRUE(shown.count(id)) << id;
        EXPECT_EQ(shown[id].first, "0") << id;
        EXPECT_EQ(shown[id].second, row.pins) << id;
    }
}

} // namespace
