// vxhost gui: steps, value forms, output formats, result codes and bad
// arguments, run on the routing modules of VX-GUI-SDK3.
#include <gtest/gtest.h>
#include <algorithm>
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;

vxtest::CommandResult gui(const std::string& id, const std::vector<std::string>& steps)
{
    std::vector<std::string> args = {"gui", vxtest::modulePath("VX-GUI-SDK3.sem"), id};
    args.insert(args.end(), steps.begin(), steps.end());
    return vxtest::runVxhost(args);
}

struct Sequence {
    const char* id;
    std::vector<std::string> steps;
    Lines out;
    Lines err;
};

TEST(VxhostGui, SequencesPrintWhatTheModuleSends)
{
    const Sequence sequences[] = {
        // A redirect pair settles after one exchange.
        {"VX-Int-RedirSDK3", {"0=42", "1=42", "0=42", "3=-7"}, {"1=42", "2=-7"}, {}},
        // NaN is sent on every notification; -0 where +0 is held is not.
        {"VX-Float-RedirSDK3", {"0=nan", "notify:0", "2=-0", "0=1e-3", "0=inf"},
            {"1=nan", "1=nan", "1=0.00100000005", "1=inf"}, {}},
        {"VX-Fixed-Float-SDK3", {"0=-0", "0=0.1", "notify:1"}, {"1=0.100000001"}, {}},
        // Bool bytes pass unchanged; int:N is a four-byte value.
        {"VX-Bool-RedirSDK3", {"0=byte:2", "2=int:9", "0=1"}, {"1=2", "3=1", "1=1"}, {}},
        {"VX-Fixed-Bool-SDK3", {"store:1=1", "0=byte:255"}, {"1=255"}, {}},
        // Switch with write-back.
        {"VX-Int-SwitchSDK3", {"0=1", "1=2", "2=1", "3=9", "notify:1"}, {"3=1", "3=2", "0=9", "3=2"}, {}},
        // Text switch: a change of the output goes nowhere; input A still
        // holds "a" and replaces the host's "x" on the next notification.
        {"VX-Text-SwitchSDK3", {"0=a", "3=x", "notify:0"}, {"3=\"a\"", "3=\"a\""}, {}},
        // Text escapes and UTF-8.
        {"VX-Text-RedirSDK3", {"0=say \"hi\"\\", "2=\xC3\xA9\xE2\x82\xAC", "1=raw:0a00010000d8"},
            {"1=\"say \\\"hi\\\"\\\\\"", "3=\"\xC3\xA9\xE2\x82\xAC\"", "0=\"\\u000a\\u0001\\ud800\""}, {}},
        // Blobs as hex, the empty one included.
        {"VX-Blob-RedirSDK3", {"0=hex:00FF10", "0=hex:", "2=raw:ab"}, {"1=hex:00ff10", "1=hex:", "3=hex:ab"}, {}},
        // The float switch passes bytes as text units; an odd byte is dropped.
        {"VX-Float-SwitchSDK3", {"0=raw:41004200", "1=raw:4300ff", "2=1"}, {"3=\"AB\"", "3=\"C\""}, {}},
        // Indexes beyond the pins: result -1, the run goes on.
        {"VX-Int-RedirSDK3", {"store:4=1", "notify:4", "notify:-1", "0=5"}, {"1=5"},
            {"result -1", "result -1", "result -1"}},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.id);
        const auto result = gui(s.id, s.steps);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(vxtest::lines(result.out), s.out);
        EXPECT_EQ(vxtest::lines(result.err), s.err);
    }
}

TEST(VxhostGui, OptionsAndStepsMayComeInAnyOrder)
{
    const auto ordered = vxtest::runVxhost(
        {"gui", "--no-startup", vxtest::modulePath("VX-GUI-SDK3.sem"), "VX-Int-RedirSDK3", "0=3", "--no-startup", "2=4"});
    EXPECT_EQ(ordered.status, 0) << ordered.err;
    EXPECT_EQ(vxtest::lines(ordered.out), (Lines{"1=3", "3=4"}));
}

TEST(VxhostGui, BadArgumentsExitWithStatusTwo)
{
    const std::vector<std::vector<std::string>> bad = {
        {"VX-Float-RedirSDK3", "0=abc"},
        {"VX-Float-RedirSDK3", "0="},
        {"VX-Int-RedirSDK3", "0=1.5"},
        {"VX-Int-RedirSDK3", "0=99999999999"},
        {"VX-Bool-RedirSDK3", "0=2"},
        {"VX-Bool-RedirSDK3", "0=byte:256"},
        {"VX-Blob-RedirSDK3", "0=0102"},
        {"VX-Blob-RedirSDK3", "0=hex:123"},
        {"VX-Int-RedirSDK3", "0=raw:zz"},
        {"VX-Int-RedirSDK3", "x=1"},
        {"VX-Int-RedirSDK3", "notify:"},
        {"VX-Int-RedirSDK3", "0"},
        {"VX-Int-RedirSDK3", "--frobnicate"},
        {"VX-No-Such-SDK3"},
    };
    for (const auto& args : bad) {
        const auto result = gui(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
        EXPECT_EQ(result.status, 2) << args.back();
        EXPECT_EQ(vxtest::lines(result.err).size(), 1u) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    EXPECT_EQ(vxtest::runVxhost({"gui", vxtest::modulePath("VX-GUI-SDK3.sem")}).status, 2);
}

TEST(VxhostGui, ListShowsTheRoutingModulesWithoutDirections)
{
    const auto result = vxtest::runVxhost({"list", vxtest::modulePath("VX-GUI-SDK3.sem")});
    ASSERT_EQ(result.status, 0);
    const Lines out = vxtest::lines(result.out);
    auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
    EXPECT_TRUE(has("1\tVX-Float-SwitchSDK3\t0:1 1:1 2:4 3:1"));
    EXPECT_TRUE(has("1\tVX-Blob-RedirSDK3\t0:10 1:10 2:10 3:10"));
    EXPECT_TRUE(has("1\tVX-Fixed-Int-SDK3\t0:8 1:8"));
}

} // namespace
