// vxhost as a user meets it: bad invocations and their exit status (2 for
// arguments, 1 for failures while running) and message, help, warnings, and
// write errors on standard output.
#include "test_support.h"
#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "system_message.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <optional>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::string dsp = vxtest::modulePath("VX-DSP-SDK3.sem");
const std::string gui = vxtest::modulePath("VX-GUI-SDK3.sem");

// A file of this process and test, e.g. tempFile("junk.txt", ...) under a
// name made from "vxhost_cli_junk" and ".txt" (see uniqueTempPath).
std::string tempFile(const std::string& name, const std::string& content)
{
    const size_t dot = std::min(name.rfind('.'), name.size());
    const std::string path = vxtest::uniqueTempPath("vxhost_cli_" + name.substr(0, dot), name.substr(dot));
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

struct Bad {
    Args args;
    int status;
    std::string fragment; // of the one line on standard error
};

TEST(VxhostCli, BadInvocationsExitWithTheirStatusAndSayWhy)
{
    const std::string soft = "VX-SoftclipSDK3";
    const std::string junk = tempFile("junk.txt", std::string("0.5 \x01\xfe\xff 1", 10));
    // A number may take 64 bytes, no word more.
    const std::string longWord = tempFile("long_word.txt", "1 2 " + std::string(100000, '7'));
    const std::string justTooLong = tempFile("65_bytes.txt", "0.5\n" + std::string(64, '0') + "1");
    const std::string tooLarge = tempFile("too_large.txt", "nan 1e39");
    const std::string directory = testing::TempDir();
    // Unique names nothing is made at.
    const std::string missing = vxtest::uniqueTempPath("vxhost_cli_no_such_dir") + "/x";
    const std::string noModules = vxtest::uniqueTempPath("no_such_file", ".sem");
    const Bad cases[] = {
        // Numbers: whole, finite, in range.
        // Every integer option reads an optional sign and decimal digits.
        {{"audio", dsp, soft, "--rate", "inf"}, 2, "--rate: \"inf\" is not an integer"},
        {{"audio", dsp, soft, "--rate", "1e39"}, 2, "--rate: \"1e39\" is not an integer"},
        {{"audio", dsp, soft, "--rate", "1e-40"}, 2, "--rate: \"1e-40\" is not an integer"},
        {{"audio", dsp, soft, "--rate", "768001"}, 2, "--rate must be an integer from 1 to 768000"},
        {{"audio", dsp, soft, "--rate", "0"}, 2, "--rate must be an integer from 1 to 768000"},
        {{"audio", dsp, soft, "--rate", std::string(1000, '9')}, 2, "\"99999999999"}, // beyond any integer
        {{"audio", dsp, soft, "--rate", "44100x"}, 2, "is not an integer"},
        {{"audio", dsp, soft, "--rate", " 44100"}, 2, "is not an integer"},
        {{"audio", dsp, soft, "--rate", ""}, 2, "is not an integer"},
        {{"audio", dsp, soft, "--rate", "0x10"}, 2, "--rate: \"0x10\" is not an integer"},
        {{"audio", dsp, soft, "--rate", "44100.5"}, 2, "is not an integer"},
        {{"audio", dsp, soft, "--block", "0x10"}, 2, "--block: \"0x10\" is not an integer"},
        {{"audio", dsp, soft, "--block", "999999999"}, 2, "--block must be an integer from 1 to 65536"},
        {{"audio", dsp, soft, "--block", "0"}, 2, "--block must be an integer from 1 to 65536"},
        {{"audio", dsp, soft, "--frames", "-3"}, 2, "--frames must be an integer from 0 to 2147483647"},
        {{"audio", dsp, soft, "--frames", "1e3"}, 2, "is not an integer"},
        // A sample may be any float, but not a number too large for one.
        {{"audio", dsp, soft, "--fill", "1e39"}, 2, "--fill: \"1e39\" is too large for a float"},
        {{"audio", dsp, soft, "--fill", "-1e39"}, 2, "--fill: \"-1e39\" is too large for a float"},
        {{"audio", dsp, soft, "--fill", "nanx"}, 2, "--fill: \"nanx\" is not a number"},
        {{"audio", dsp, soft, "--fill", "nan(-1)"}, 2, "--fill: \"nan(-1)\" is not a number"},
        {{"audio", dsp, soft, "--in", "0=3.5e38"}, 2, "--in: \"3.5e38\" is too large for a float"},
        {{"audio", dsp, soft, "--in", "0=stream:1e39"}, 2, "--in stream: \"1e39\" is too large for a float"},
        {{"audio", dsp, soft, "--in", "0=@" + tooLarge}, 2, "word 2 is too large for a float"},
        // The parameters of the run stay finite and in range.
        {{"audio", dsp, soft, "--in", "0=sine:1e9"}, 2, "--in sine frequency must be from 0 to 768000"},
        {{"audio", dsp, soft, "--in", "0=sine:inf"}, 2, "--in sine frequency must be from 0 to 768000"},
        {{"audio", dsp, soft, "--in", "0=sine:440:nan"}, 2, "--in sine amplitude must be a finite number"},
        {{"audio", dsp, soft, "--in", "0=sine:440:-inf"}, 2, "--in sine amplitude must be a finite number"},
        {{"audio", dsp, soft, "--in", "0=abc"}, 2, "is not a number"},
        {{"audio", dsp, soft, "--event", "-1:0=1"}, 2, "event frame must be an integer from 0"},
        {{"audio", dsp, "VX-BoosterSDK3", "--set", "0=1.5"}, 2, "pin 0: \"1.5\" is not an integer"},
        {{"audio", dsp, "VX-BoosterSDK3", "--set", "0=99999999999"}, 2, "pin 0 must be an integer from -2147483648"},
        {{"audio", dsp, "VX-BoosterSDK3", "--set", "2=1"}, 2, "pin 2 is not a control pin"},
        // What does not depend on the module is read before its file is
        // loaded: an argument that does not parse exits 2 even without it.
        {{"audio", noModules, soft, "--in", "0=abc"}, 2, "--in: \"abc\" is not a number"},
        {{"audio", noModules, soft, "--in", "0=stream:x"}, 2, "--in stream: \"x\" is not a number"},
        {{"audio", noModules, soft, "--in", "0=sine:1e9"}, 2, "--in sine frequency must be from 0 to 768000"},
        {{"audio", noModules, soft, "--in", "0=@"}, 2, "--in @ needs a file name"},
        {{"audio", noModules, soft, "--event", "x:0=1"}, 2, "event frame: \"x\" is not an integer"},
        {{"audio", noModules, soft, "--event", "1:x=1"}, 2, "pin: \"x\" is not an integer"},
        {{"audio", noModules, soft, "--event", "1=1"}, 2, "malformed --event (FRAME:PIN=VALUE): \"1=1\""},
        {{"audio", noModules, soft, "--set", "x=1"}, 2, "pin: \"x\" is not an integer"},
        {{"gui", noModules, "VX-Float-RedirSDK3", "0=raw:zz"}, 2, "malformed hex bytes for pin 0: \"zz\""},
        {{"paint", noModules, "VX-Hatches-SDK3", "--rect", "0,1,0,1", "store:0=raw:0"}, 2, "odd number of hex digits for pin 0"},
        // Inputs.
        {{"audio", dsp, soft, "--in", "0=1", "--in", "0=2"}, 2, "--in given twice for pin 0"},
        {{"audio", dsp, soft, "--in", "7=1"}, 2, "the module has no pin 7"},
        {{"audio", dsp, soft, "--in", "2=1"}, 2, "pin 2 is not an audio input"},
        // Every pin is checked before an input file is opened.
        {{"audio", dsp, soft, "--in", "0=@" + missing, "--in", "7=1"}, 2, "the module has no pin 7"},
        {{"audio", dsp, soft, "--in", "0=@" + junk}, 2, "word 2 is not a number"},
        {{"audio", dsp, soft, "--in", "0=@" + longWord}, 2, "word 3 is longer than 64 bytes"},
        {{"audio", dsp, soft, "--in", "0=@" + justTooLong}, 2, "word 2 is longer than 64 bytes"},
#ifndef _WIN32
        {{"audio", dsp, soft, "--in", "0=@/dev/zero"}, 2, "input file \"/dev/zero\": word 1 is longer than 64 bytes"},
#endif
        {{"audio", dsp, soft, "--in", "0=@" + directory}, 1, "is a directory"},
        {{"audio", dsp, soft, "--in", "0=@" + missing}, 1, "cannot read input file"},
        // Then why, from opening or, mid-run, from reading.
        {{"audio", dsp, soft, "--in", "0=@vxhost_cli_no_such_dir/x"}, 1,
            "cannot read input file \"vxhost_cli_no_such_dir/x\": No such file or directory"},
#ifdef __linux__
        // Reading fails: the address 0 of vxhost's memory is not mapped.
        {{"audio", dsp, soft, "--in", "0=@/proc/self/mem"}, 1, "cannot read input file \"/proc/self/mem\": Input/output error"},
#endif
        // Options and arguments.
        {{"audio", dsp, soft, "-x"}, 2, "unknown option \"-x\""},
        {{"audio", dsp, soft, "--bogus"}, 2, "unknown option \"--bogus\""},
        {{"audio", dsp, soft, "--rate"}, 2, "option --rate needs a value"},
        // A value that reads like help is a value.
        {{"audio", dsp, soft, "--rate", "--help"}, 2, "--rate: \"--help\" is not an integer"},
        {{"audio", dsp, soft, "--in", "-h"}, 2, "malformed --in (PIN=SOURCE): \"-h\""},
        {{"paint", gui, "VX-Hatches-SDK3", "--rect", "-h"}, 2, "--rect: \"-h\" is not an integer"},
        // After "--" nothing is an option.
        {{"list", "--", "--help"}, 1, "module file \"--help\": cannot load"},
        {{"audio", dsp, soft, "--", "--frames", "2"}, 2, "usage: vxhost audio FILE ID"},
        {{}, 2, "no command: list, audio, gui or paint (see vxhost --help)"},
        {{"audio", dsp}, 2, "usage: vxhost audio FILE ID"},
        {{"gui", gui}, 2, "usage: vxhost gui FILE ID"},
        {{"list"}, 2, "usage: vxhost list FILE"},
        {{"list", dsp, gui}, 2, "usage: vxhost list FILE"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"paint", gui, "VX-Hatches-SDK3", "--rect", "0,10,0,10", "--png", ""}, 2, "--png needs a file name"},
        {{"paint", gui, "VX-Hatches-SDK3", "--rect", "0,100000,0,10"}, 2, "larger than a canvas can be"},
        {{"paint", gui, "VX-Hatches-SDK3", "--rect", "0,10,0,10", "--offer", "-1,5"}, 2,
            "--offer must be an integer from 0 to 2147483647, not \"-1\""},
        {{"paint", gui, "VX-Hatches-SDK3", "--rect", "0,10,0,10", "--offer", "5,-1"}, 2, "--offer must be an integer from 0"},
        // With a picture to write, the area holds at least a pixel; R0 to R3
        // given as x, y, w, h by mistake make none.
        {{"paint", gui, "VX-Hatches-SDK3", "--rect", "0,0,110,20", "--png", "unwritten.png"}, 2,
            "with --png the drawing area must be at least 1 x 1, not -90 x 0 (width R3-R2, height R1-R0: R0 to R3 are top, "
            "bottom, left, right)"},
        {{"paint", gui, "VX-Hatches-SDK3", "--png", "unwritten.png", "--rect", "0,20,50,10"}, 2, "not -40 x 20"},
        // Each ID to the command that serves it.
        {{"audio", dsp, "VX-NoSuchModule"}, 2, "no module \"VX-NoSuchModule\" in"},
        {{"audio", gui, "VX-Float-RedirSDK3"}, 2, "is a GUI-side module: run it with vxhost gui"},
        {{"gui", dsp, soft}, 2, "\"VX-SoftclipSDK3\" is an audio-side module: run it with vxhost audio"},
        {{"paint", dsp, soft, "--rect", "0,1,0,1"}, 2, "is an audio-side module: run it with vxhost audio"},
        {{"paint", gui, "VX-Int-RedirSDK3", "--rect", "0,1,0,1"}, 2, "does not draw: run it with vxhost gui"},
        // Failures while running.
        {{"audio", noModules, soft}, 1, ": cannot load"},
        {{"list", noModules}, 1, "cannot load"},
        {{"gui", junk, "VX-Float-RedirSDK3"}, 1, "cannot load"},
        // The name is quoted only up to 80 characters: what follows it is matched.
        {{"paint", gui, "VX-Hatches-SDK3", "--rect", "0,10,0,10", "--png", missing + ".png"}, 1,
#ifdef _WIN32
            "vxhost: cannot write \""}, // then the system's words for a missing folder
#else
            ": No such file or directory"},
#endif
    };
    for (const Bad& c : cases) {
        const std::string shown = c.args.empty() ? "" : c.args[0] + " ... " + c.args.back().substr(0, 60);
        SCOPED_TRACE(shown);
        const auto result = vxtest::runVxhost(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(vxtest::lines(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("vxhost: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.fragment), std::string::npos) << result.err;
        // An argument is quoted in part; bytes from files not at all.
        EXPECT_LT(result.err.size(), 300u) << result.err;
        EXPECT_EQ(result.err.find_first_of(std::string("\x01\xfe\xff", 3)), std::string::npos) << result.err;
    }
}

TEST(VxhostCli, ArgumentsAreQuotedShortAndPrintable)
{
    const auto longArgument = vxtest::runVxhost({"audio", dsp, "VX-SoftclipSDK3", "--in", "0=" + std::string(500, 'x')});
    EXPECT_EQ(longArgument.status, 2);
    EXPECT_NE(longArgument.err.find("\"" + std::string(80, 'x') + "\"..."), std::string::npos) << longArgument.err;

    const auto controlBytes = vxtest::runVxhost({"audio", dsp, "VX-\x01\x1b[2J"});
    EXPECT_EQ(controlBytes.status, 2);
    EXPECT_NE(controlBytes.err.find("\"VX-\\u0001\\u001b[2J\""), std::string::npos) << controlBytes.err;

#ifndef _WIN32
    // Bytes that are not UTF-8 as \xNN, characters as they are (the Windows
    // command line is UTF-16: no such bytes arrive there).
    const auto notUtf8 = vxtest::runVxhost({"audio", dsp, "VX-\xff\xfe\xc3\xa9\xe2\x82-\xc3"});
    EXPECT_EQ(notUtf8.status, 2);
    EXPECT_NE(notUtf8.err.find("\"VX-\\xff\\xfe\xc3\xa9\\xe2\\x82-\\xc3\""), std::string::npos) << notUtf8.err;
    EXPECT_EQ(notUtf8.err.find("\xef\xbf\xbd"), std::string::npos) << notUtf8.err; // U+FFFD
    // Each such byte counts as one of the 80 characters quoted.
    const auto longNotUtf8 = vxtest::runVxhost({"audio", dsp, "VX-SoftclipSDK3", "--in", "0=" + std::string(200, '\xff')});
    std::string escapes;
    for (int i = 0; i < 80; ++i)
        escapes += "\\xff";
    EXPECT_NE(longNotUtf8.err.find(": \"" + escapes + "\"... is not"), std::string::npos) << longNotUtf8.err;
#endif

    // A load failure names the file once: quoted (in part, where long), and
    // not again in the reason.
    const std::string path = vxtest::uniqueTempPath("vxhost_cli_absent", ".sem");
    const auto load = vxtest::runVxhost({"list", path});
    EXPECT_EQ(load.status, 1);
    const std::string named = "vxhost: module file " + vxhost::quotedUtf8(path, 80) + ": ";
    EXPECT_EQ(load.err.rfind(named, 0), 0u) << load.err;
    EXPECT_EQ(load.err.find("vxhost_cli_absent", std::min(named.size(), load.err.size())), std::string::npos) << load.err;
}

TEST(VxhostCli, EachCommandHasItsHelp)
{
    const char* const commands[] = {"list", "audio", "gui", "paint"};
    for (const char* command : commands) {
        for (const char* flag : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(command) + " " + flag);
            // Anywhere among the arguments, before they are checked.
            const auto result = vxtest::runVxhost({command, "no-such-file", flag});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out.rfind(std::string("vxhost ") + command + " ", 0), 0u) << result.out;
            EXPECT_NE(result.out.find("Example"), std::string::npos);
            EXPECT_NE(result.out.find("Exit status: 0 done; 1 a failure while running"), std::string::npos);
            EXPECT_TRUE(result.err.empty()) << result.err;
        }
    }
    const auto all = vxtest::runVxhost({"--help"});
    EXPECT_EQ(all.status, 0);
    for (const char* command : commands)
        EXPECT_NE(all.out.find(std::string("\nvxhost ") + command + " "), std::string::npos) << command;
    const auto paint = vxtest::runVxhost({"paint", "--help"});
    EXPECT_NE(paint.out.find("top, bottom, left and right"), std::string::npos) << paint.out;

    // Where an option may stand, also after an option's value, but not after "--".
    const auto afterValue = vxtest::runVxhost({"audio", "no-such-file", "--rate", "7", "-h", "--", "x"});
    EXPECT_EQ(afterValue.status, 0) << afterValue.err;
    EXPECT_EQ(afterValue.out.rfind("vxhost audio ", 0), 0u);

}

TEST(VxhostCli, AnEventBeyondTheRunIsNotSentButNamed)
{
    const std::string noValue = "vxhost: note: control pin 0 (int) gets no value; --set 0=VALUE gives it one\n";
    struct Case {
        Args more;
        std::string err;
    };
    const Case cases[] = {
        {{"--frames", "2", "--event", "1:0=1", "--event", "9:0=1"},
            "vxhost: warning: the value for pin 0 at frame 9 is not sent: the run has 2 frames\n"},
        {{"--frames", "1", "--event", "1:0=1"},
            "vxhost: warning: the value for pin 0 at frame 1 is not sent: the run has 1 frame\n" + noValue},
        // A run without frames sends nothing: no pin needs a note.
        {{"--frames", "0", "--set", "0=1"},
            "vxhost: warning: the value for pin 0 at frame 0 is not sent: the run has 0 frames\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.more[1]);
        Args args = {"audio", dsp, "VX-BoosterSDK3", "--in", "1=0.5"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const auto result = vxtest::runVxhost(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(vxtest::lines(result.out).size(), 1u + std::stoul(c.more[1])) << result.out;
        EXPECT_EQ(result.err, c.err);
    }
}

// A sleep is reported at the end of the block it is asked in, the last
// block ending with the run.
TEST(VxhostCli, TheTraceTellsWhereTheModuleSleeps)
{
    const auto result = vxtest::runVxhost({"audio", dsp, "VX-BoosterSDK3", "--set", "0=1", "--event", "10:0=2",
        "--frames", "20", "--block", "8", "--trace"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "streaming pin=3 frame=0 off\nsleep frame=8\nstreaming pin=3 frame=10 off\nsleep frame=20\n");
}

TEST(VxhostCli, ExtremeButValidNumbersRun)
{
    const auto result = vxtest::runVxhost({"audio", dsp, "VX-SoftclipSDK3", "--rate", "768000", "--block", "65536",
        "--frames", "3", "--in", "0=sine:0:1e30", "--fill", "-3.4e38"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(vxtest::lines(result.out).size(), 4u);
}

// VX-Limit2SDK3 with a pre-gain and post-gain of 1 and bounds of -inf and
// inf passes its input through bit for bit.
TEST(VxhostCli, ASampleMayBeAnyFloat)
{
    const std::pair<const char*, const char*> values[] = {
        {"nan", "nan"}, {"inf", "inf"}, {"-inf", "-inf"}, {"-0", "-0"}, {"1e-45", "1.40129846e-45"},
        {"-1.17549421e-38", "-1.17549421e-38"}, {"3.4028235e38", "3.40282347e+38"}, {"0x1p-149", "1.40129846e-45"},
        // The forms the help names, letters in any case.
        {"+1.5E+1", "15"}, {"-0X1.8P1", "-3"}, {"-Infinity", "-inf"}, {"NaN", "nan"}, {"nan(a_1)", "nan"},
    };
    for (const auto& [text, shown] : values) {
        SCOPED_TRACE(text);
        const std::string file = tempFile("sample.txt", std::string(" \n") + text + "\t");
        for (const std::string& source : {std::string(text), "stream:" + std::string(text), "@" + file}) {
            SCOPED_TRACE(source);
            const auto result = vxtest::runVxhost({"audio", dsp, "VX-Limit2SDK3", "--in", "0=" + source, "--in", "1=1",
                "--in", "2=inf", "--in", "3=-inf", "--in", "4=1", "--frames", "1"});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, "frame,pin5\n0," + std::string(shown) + "\n");
        }
        // Frames a module leaves unwritten show the fill (no mode value yet).
        const auto fill = vxtest::runVxhost({"audio", dsp, "VX-Foldback2SDK3", "--fill", text, "--frames", "1"});
        EXPECT_EQ(fill.status, 0) << fill.err;
        EXPECT_EQ(fill.out, "frame,pin3\n0," + std::string(shown) + "\n");
    }
}

TEST(VxhostCli, AnInputFileIsReadAsFarAsTheRunNeeds)
{
    // 64 bytes make a number; words after the last frame are not read; 0
    // after the file's end.
    const std::string longest = std::string(62, '0') + "25";
    const std::string file = tempFile("numbers.txt", "0.5\r\n\v\f" + longest + " 1e-3 " + std::string(100, '?'));
    struct Case {
        Args more;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--frames", "3"}, 0, "frame,pin2\n0,0.5\n1,25\n2,0.00100000005\n", ""},
        {{"--frames", "2", "--block", "1"}, 0, "frame,pin2\n0,0.5\n1,25\n", ""},
        // A malformed word stops the run where it is needed: in the first
        // block before anything is printed, later after the blocks before.
        {{"--frames", "4"}, 2, "", "word 4 is longer than 64 bytes"},
        {{"--frames", "5", "--block", "2"}, 2, "frame,pin2\n0,0.5\n1,25\n", "word 4 is longer than 64 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.more[1]);
        Args args = {"audio", dsp, "VX-WaveShaper2SDK3", "--in", "0=@" + file, "--in", "1=0"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const auto result = vxtest::runVxhost(args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, c.out);
        if (c.err.empty())
            EXPECT_EQ(result.err, "");
        else
            EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }

    const std::string shortFile = tempFile("short.txt", "0.5");
    const auto beyond = vxtest::runVxhost({"audio", dsp, "VX-WaveShaper2SDK3", "--in", "0=@" + shortFile, "--in", "1=0",
        "--frames", "3", "--block", "2"});
    EXPECT_EQ(beyond.status, 0) << beyond.err;
    EXPECT_EQ(beyond.out, "frame,pin2\n0,0.5\n1,0\n2,0\n");
}

#ifndef _WIN32
// Appends what a child prints on `fd` to `got` until `enough` holds or the
// output ends (`ended`); false when 20 seconds pass first.
bool readOutput(int fd, std::string& got, bool& ended, const std::function<bool()>& enough)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended && !enough()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count <= 0)
            ended = true;
        else
            got.append(chunk, static_cast<size_t>(count));
    }
    return true;
}

// vxhost started with standard output and error on one pipe, as `2>&1`
// leaves them, and with the descriptor `kept` (none for -1) open.
struct Started {
    pid_t pid;
    int output; // the pipe's read end
};

Started startVxhost(const Args& args, int kept = -1)
{
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> all = {VXHOST_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (kept >= 0)
            fcntl(kept, F_SETFD, 0);
        dup2(output[1], 1);
        dup2(output[1], 2);
        execv(VXHOST_PATH, argv.data());
        _exit(127);
    }
    close(output[1]);
    return {pid, output[0]};
}

// Appends the rest of what a started vxhost prints to `got`: its exit
// status, or -1 when it has not ended within 20 seconds (it is killed).
int finish(const Started& started, std::string& got)
{
    bool ended = false;
    const bool inTime = readOutput(started.output, got, ended, [] { return false; });
    if (!inTime)
        kill(started.pid, SIGKILL);
    int status = 0;
    waitpid(started.pid, &status, 0);
    close(started.output);
    return inTime && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until what was written to the pipe whose read end is `fd` has all
// been read; false when 20 seconds pass first.
bool drained(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int unread = 0;
    while (ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// vxhost reading a pipe, named in its arguments by argsFor: the pieces are
// written one at a time, each once vxhost has read those before, then the
// pipe ends. The exit status as finish gives it, and what vxhost printed.
std::pair<int, std::string> runReadingPieces(
    const std::function<Args(const std::string& path)>& argsFor, const std::vector<std::string>& pieces)
{
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const Started started = startVxhost(argsFor("/dev/fd/" + std::to_string(input[0])), input[0]);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            EXPECT_TRUE(drained(input[0])) << "piece " << i - 1 << " not read";
        }
        EXPECT_EQ(write(input[1], pieces[i].data(), pieces[i].size()), static_cast<ssize_t>(pieces[i].size()));
    }
    close(input[1]);
    std::string got;
    const int status = finish(started, got);
    close(input[0]);
    return {status, got};
}
#endif

// A UTF-8 byte-order mark is skipped at the start of a file, and only there,
// also where it arrives in pieces through a pipe.
TEST(VxhostCli, AnInputFileMayBeginWithAByteOrderMark)
{
    const std::string mark = "\xef\xbb\xbf";
    struct Case {
        const char* name;
        std::string content;
        int status;
        std::string out; // or a fragment of standard error
    };
    const Case cases[] = {
        {"before the first word", mark + "0.5 2", 0, "frame,pin2\n0,0.5\n1,2\n"},
        {"before white space", mark + "\n0.5\n2\n", 0, "frame,pin2\n0,0.5\n1,2\n"},
        {"alone", mark, 0, "frame,pin2\n0,0\n1,0\n"},
        {"twice", mark + mark + "1", 2, "word 1 is not a number"},
        {"later", "0.5 " + mark + "2", 2, "word 2 is not a number"},
        {"in part", "\xef\xbb", 2, "word 1 is not a number"},
    };
    const auto argsFor = [](const std::string& path) {
        return Args{"audio", dsp, "VX-WaveShaper2SDK3", "--in", "0=@" + path, "--in", "1=0", "--frames", "2"};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = tempFile("marked.txt", c.content);
        const auto result = vxtest::runVxhost(argsFor(file));
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 0)
            EXPECT_EQ(result.out, c.out);
        else
            EXPECT_NE(result.err.find(c.out), std::string::npos) << result.err;
#ifndef _WIN32
        // Each of the first three bytes alone or with its neighbours, every
        // piece read before the next is written.
        for (unsigned cuts = 1; cuts < 8; ++cuts) {
            std::vector<std::string> pieces(1);
            std::string sizes;
            for (size_t i = 0; i < c.content.size(); ++i) {
                if (i > 0 && i < 4 && (cuts & (1u << (i - 1))) != 0) {
                    sizes += std::to_string(pieces.back().size()) + " ";
                    pieces.emplace_back();
                }
                pieces.back() += c.content[i];
            }
            SCOPED_TRACE("pieces of " + sizes + std::to_string(pieces.back().size()) + " bytes");
            const auto [status, output] = runReadingPieces(argsFor, pieces);
            EXPECT_EQ(status, c.status) << output;
            if (c.status == 0)
                EXPECT_EQ(output, c.out);
            else
                EXPECT_NE(output.find(c.out), std::string::npos) << output;
        }
#endif
    }
}

#ifndef _WIN32
// An input file that is a pipe whose writer has written "1 2\n" and keeps
// it open: the rows that need those words come out at once.
TEST(VxhostCli, AnInputPipeIsReadAsItsWordsArrive)
{
    struct Case {
        const char* frames;
        bool endsWhileOpen;   // or waits for the third word
        std::string whileOpen; // printed before the writer closes
        std::string atEnd;
    };
    const Case cases[] = {
        // The words the run needs have arrived: it ends without the pipe's end.
        {"2", true, "frame,pin2\n0,1\n1,2\n", "frame,pin2\n0,1\n1,2\n"},
        // The first block is printed while the second waits for its words.
        {"3", false, "frame,pin2\n0,1\n1,2\n", "frame,pin2\n0,1\n1,2\n2,0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("--frames ") + c.frames);
        int input[2];
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(write(input[1], "1 2\n", 4), 4);
        // The child holds the pipe's read end only.
        const Started started = startVxhost({"audio", dsp, "VX-WaveShaper2SDK3", "--in",
            "0=@/dev/fd/" + std::to_string(input[0]), "--in", "1=0", "--frames", c.frames, "--block", "2"}, input[0]);

        std::string got;
        bool ended = false;
        EXPECT_TRUE(readOutput(started.output, got, ended, [&] { return !c.endsWhileOpen && got.size() >= c.whileOpen.size(); }));
        EXPECT_EQ(got, c.whileOpen);
        EXPECT_EQ(ended, c.endsWhileOpen);

        close(input[1]);
        EXPECT_EQ(finish(started, got), 0);
        close(input[0]);
        EXPECT_EQ(got, c.atEnd);
    }
}

// Where standard output and error share a pipe, each block's trace lines
// come after the rows of the blocks before it, as on a terminal.
TEST(VxhostCli, TraceLinesKeepTheirPlaceAmongTheRows)
{
    struct Case {
        Args args;
        std::vector<size_t> linesBefore; // of standard output (the header too), for each trace line
    };
    const Case cases[] = {
        // Asleep from the end of the first block.
        {{"audio", dsp, "VX-Math2SDK3", "--set", "0=1", "--in", "1=0.5", "--frames", "12", "--block", "4"}, {1, 1, 5, 9}},
        // Woken at frame 10, asleep again at the end of the short last block.
        {{"audio", dsp, "VX-BoosterSDK3", "--set", "0=1", "--event", "10:0=2", "--frames", "20", "--block", "8"},
            {1, 1, 9, 17}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.args[2]);
        c.args.push_back("--trace");
        const auto apart = vxtest::runVxhost(c.args);
        ASSERT_EQ(apart.status, 0) << apart.err;
        const std::vector<std::string> rows = vxtest::lines(apart.out);
        const std::vector<std::string> trace = vxtest::lines(apart.err);
        ASSERT_EQ(trace.size(), c.linesBefore.size()) << apart.err;
        std::string expected;
        size_t row = 0;
        for (size_t i = 0; i <= trace.size(); ++i) {
            for (; row < (i < trace.size() ? c.linesBefore[i] : rows.size()); ++row)
                expected += rows[row] + "\n";
            if (i < trace.size())
                expected += trace[i] + "\n";
        }
        std::string together;
        EXPECT_EQ(finish(startVxhost(c.args), together), 0);
        EXPECT_EQ(together, expected);
    }
}

// A FIFO without a writer would keep vxhost waiting in its opening: every
// pin is checked before, and a wrong one ends the run at once.
TEST(VxhostCli, EveryPinIsCheckedBeforeAnInputFileIsOpened)
{
    const std::string fifo = vxtest::uniqueTempPath("vxhost_cli_fifo");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<Args, std::string> cases[] = {
        {{"--in", "7=1"}, "the module has no pin 7"},
        {{"--in", "2=1"}, "pin 2 is not an audio input"},
        {{"--set", "7=1"}, "the module has no pin 7"},
        {{"--event", "1:7=1"}, "the module has no pin 7"},
    };
    for (const auto& [more, message] : cases) {
        SCOPED_TRACE(more[0] + " " + more[1]);
        Args args = {"audio", dsp, "VX-SoftclipSDK3", "--in", "0=@" + fifo};
        args.insert(args.end(), more.begin(), more.end());
        std::string got;
        EXPECT_EQ(finish(startVxhost(args), got), 2);
        EXPECT_EQ(got, "vxhost: " + message + "\n");
    }
    unlink(fifo.c_str());
}
#endif

// vxhost sends a control pin nothing unless --set or --event names it (a
// host would send every pin's value first): a note names each such pin.
TEST(VxhostCli, AControlPinWithoutAValueIsNoted)
{
    auto note = [](int pin, const char* type) {
        return "vxhost: note: control pin " + std::to_string(pin) + " (" + type + ") gets no value; --set " +
               std::to_string(pin) + "=VALUE gives it one";
    };
    struct Case {
        std::string id;
        Args more;
        std::vector<std::string> err;
    };
    const Case cases[] = {
        {"VX-BoosterSDK3", {}, {note(0, "int")}},
        {"VX-BoosterSDK3", {"--set", "0=1"}, {}},
        {"VX-BoosterSDK3", {"--event", "1:0=1"}, {}},
        {"VX-BoosterSDK3", {"--event", "2:0=1"},
            {"vxhost: warning: the value for pin 0 at frame 2 is not sent: the run has 2 frames", note(0, "int")}},
        {"VX-Cart2Polar-DSP-SDK3", {"--set", "1=0"}, {note(0, "int"), note(6, "bool")}},
        {"VX-BiQuadSDK3", {"--set", "0=0", "--set", "6=0", "--event", "1:13=1", "--set", "8=1"},
            {note(7, "float"), note(9, "float"), note(10, "float"), note(11, "float"), note(12, "float")}},
        {"VX-SoftclipSDK3", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + (c.more.empty() ? "" : " " + c.more.back()));
        Args args = {"audio", dsp, c.id, "--frames", "2"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const auto result = vxtest::runVxhost(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(vxtest::lines(result.err), c.err);
    }

    // As before, no value is sent: the booster has no routine and writes nothing.
    const auto booster = vxtest::runVxhost({"audio", dsp, "VX-BoosterSDK3", "--in", "1=sine:1000", "--in", "2=0.1",
        "--frames", "2", "--fill", "7"});
    EXPECT_EQ(booster.out, "frame,pin3\n0,7\n1,7\n");
}

TEST(VxhostCli, AnOfferedSizeMayBeZero)
{
    const auto result = vxtest::runVxhost({"paint", gui, "VX-Hatches-SDK3", "--rect", "0,10,0,10", "--offer", "0,0"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("size "), std::string::npos) << result.out;
}

TEST(VxhostCli, APngTakesAnEarlierFilesPlaceLeavingNothingBeside)
{
    const fs::path folder = vxtest::uniqueTempPath("vxhost_cli_png");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string png = (folder / "a.png").string();
    std::ofstream(png, std::ios::binary) << std::string(1000, 'x');
    const auto result = vxtest::runVxhost({"paint", gui, "VX-Hatches-SDK3", "--rect", "0,20,0,110", "--png", png});
    EXPECT_EQ(result.status, 0) << result.err;
    std::ifstream in(png, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_GE(written.size(), 16u);
    EXPECT_EQ(written.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(written.substr(written.size() - 8), "IEND\xae\x42\x60\x82"); // nothing of the earlier bytes after
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a.png"});
    fs::remove_all(folder);
}

#ifdef _WIN32
std::wstring widen(const std::string& utf8)
{
    const std::u16string text = vxhost::utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

vxtest::CommandResult paintHatchesTo(const std::string& png)
{
    return vxtest::runVxhost({"paint", gui, "VX-Hatches-SDK3", "--rect", "0,20,0,110", "--png", png});
}

// The PNG that vxhost writes for the hatches into a new file.
std::string hatchesPng()
{
    const std::string png = vxtest::uniqueTempPath("vxhost_cli_hatches", ".png");
    fs::remove(png);
    const auto result = paintHatchesTo(png);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string bytes = contentOf(png);
    fs::remove(png);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(bytes.substr(std::max<size_t>(bytes.size(), 8) - 8), "IEND\xae\x42\x60\x82");
    return bytes;
}

// Reads what one client writes into a named pipe, on its own thread. The
// client must come before `ended` is set; the whole read must end within a
// minute, or the pipe is disconnected so that a writer stops.
class PipeReader {
public:
    // The pipe waits for its client from here on.
    explicit PipeReader(HANDLE pipe) : pipe(pipe)
    {
        io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        connecting = !ConnectNamedPipe(pipe, &io) && GetLastError() == ERROR_IO_PENDING;
        thread = std::thread([this] { run(); });
    }
    ~PipeReader()
    {
        SetEvent(ended);
        if (thread.joinable())
            thread.join();
        CloseHandle(io.hEvent);
        CloseHandle(ended);
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // What the client wrote until it closed the pipe; false after the minute.
    bool read(std::string& bytes)
    {
        SetEvent(ended);
        thread.join();
        bytes = got;
        return !timedOut;
    }

private:
    // Waits for the pending I/O until the deadline or, with `orEnded`, until
    // `ended` is set; cancels it then. False when it failed.
    bool finish(DWORD& count, bool orEnded)
    {
        const HANDLE events[] = {io.hEvent, ended};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const DWORD waited = WaitForMultipleObjects(orEnded ? 2 : 1, events, FALSE,
            static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (waited != WAIT_OBJECT_0) {
            CancelIoEx(pipe, &io);
            timedOut = waited == WAIT_TIMEOUT;
        }
        return GetOverlappedResult(pipe, &io, &count, TRUE) != 0;
    }

    void run()
    {
        DWORD count = 0;
        bool connected = connecting && finish(count, true);
        char chunk[4096];
        while (connected && !timedOut) {
            if (!ReadFile(pipe, chunk, sizeof chunk, nullptr, &io) && GetLastError() != ERROR_IO_PENDING)
                break; // the client has closed its end
            if (!finish(count, false))
                break;
            got.append(chunk, count);
        }
        if (timedOut)
            DisconnectNamedPipe(pipe);
    }

    HANDLE pipe;
    OVERLAPPED io{};
    bool connecting = false;
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string got;
    bool timedOut = false;
    std::thread thread;
};

// Looking at a named pipe to choose how to write it must not take its one
// instance: the picture reaches the pipe's reader whole.
TEST(VxhostCli, APngReachesANamedPipeWithOneInstanceWhole)
{
    const std::string expected = hatchesPng();
    const std::string name =
        "\\\\.\\pipe\\vxhost_cli_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount64());
    const HANDLE pipe = CreateNamedPipeW(widen(name).c_str(),
        PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    std::string got;
    bool inTime = false;
    vxtest::CommandResult result;
    {
        PipeReader reader(pipe);
        result = paintHatchesTo(name);
        inTime = reader.read(got);
    }
    CloseHandle(pipe);
    EXPECT_TRUE(inTime);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected); // not printed: a picture's bytes

    // A device is written in place too.
    const auto device = paintHatchesTo("NUL");
    EXPECT_EQ(device.status, 0) << device.err;
    EXPECT_EQ(device.err, "");
}

// A replacement keeps what the file it replaces is marked as; a read-only
// file is not written.
TEST(VxhostCli, APngKeepsTheAttributesOfTheFileItReplaces)
{
    struct Case {
        const char* name;
        DWORD attributes; // of the earlier a.png, and kept
        bool written;
    };
    // Wine keeps only these two of the attributes a replacement keeps.
    const Case cases[] = {
        {"hidden", FILE_ATTRIBUTE_HIDDEN, true},
        {"system", FILE_ATTRIBUTE_SYSTEM, true},
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
        {"read-only", FILE_ATTRIBUTE_READONLY, false},
    };
    const std::string expected = hatchesPng();
    const DWORD shown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = vxtest::uniqueTempPath("vxhost_cli_attributes");
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string png = (folder / "a.png").string();
        std::ofstream(png, std::ios::binary) << "old";
        ASSERT_TRUE(SetFileAttributesW(widen(png).c_str(), c.attributes));

        const auto result = paintHatchesTo(png);
        if (c.written) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(contentOf(png) == expected);
        } else {
            EXPECT_EQ(result.status, 1);
            // The name as quoted (in part, where long), then the system's words.
            EXPECT_EQ(result.err, "vxhost: cannot write " + vxhost::quotedUtf8(png, 80) + ": " +
                                      vxhost::windowsErrorMessage(ERROR_ACCESS_DENIED) + "\n");
            EXPECT_TRUE(contentOf(png) == "old");
        }
        EXPECT_EQ(GetFileAttributesW(widen(png).c_str()) & shown, c.attributes);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"a.png"});
        SetFileAttributesW(widen(png).c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(folder);
    }
}

bool isLink(const fs::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A symbolic link to a file, where the system makes one (false where not).
bool makeLink(const fs::path& link, const std::wstring& to)
{
    return CreateSymbolicLinkW(link.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
           isLink(link);
}

// The picture replaces or makes the file that symbolic links lead to; the
// links stay.
TEST(VxhostCli, APngGoesWhereSymbolicLinksLead)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> setUp;
        const char* written; // the target is "a.png"
    };
    const Case cases[] = {
        {"a link to an earlier file",
            [](const fs::path& f) {
                std::ofstream(f / "b.png", std::ios::binary) << "old";
                makeLink(f / "a.png", L"b.png");
            },
            "b.png"},
        {"links to no file yet, one absolute",
            [](const fs::path& f) {
                fs::create_directory(f / "sub");
                makeLink(f / "a.png", (f / "sub" / "c").wstring());
                makeLink(f / "sub" / "c", L"b.png");
            },
            "sub\\b.png"},
    };
    const fs::path folder = vxtest::uniqueTempPath("vxhost_cli_links");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const bool linksMade = makeLink(folder / "probe", L"nothing");
    fs::remove_all(folder);
    if (!linksMade)
        GTEST_SKIP() << "the system makes no symbolic links here (wine's CreateSymbolicLinkW answers yes and makes none)";

    const std::string expected = hatchesPng();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.setUp(folder);
        const auto result = paintHatchesTo((folder / "a.png").string());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(contentOf((folder / c.written).string()) == expected);
        EXPECT_TRUE(isLink(folder / "a.png"));
        fs::remove_all(folder);
    }
}

// An empty folder of this process's and test's own (see uniqueTempPath).
fs::path scratchFolder(const std::string& prefix)
{
    const fs::path folder = fs::absolute(vxtest::uniqueTempPath(prefix));
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isPng(const std::string& bytes)
{
    return bytes.size() >= 16 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n" &&
           bytes.substr(bytes.size() - 8) == "IEND\xae\x42\x60\x82";
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file held open by another program, as `access` with `share`.
struct HeldOpen {
    HeldOpen(const fs::path& file, DWORD access, DWORD share)
        : handle(CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldOpen()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    HANDLE handle;
};

// A \\?\ name reaches the system as it is: "keep.png." is not keep.png.
TEST(VxhostCli, APngToAVerbatimNameGoesToThatNameAsItIs)
{
    const fs::path folder = scratchFolder("vxhost_cli_verbatim");
    std::ofstream(folder / "keep.png", std::ios::binary) << "keep";
    const std::string dotted = "\\\\?\\" + (folder / "keep.png").string() + ".";
    const auto result = paintHatchesTo(dotted);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(contentOf((folder / "keep.png").string()) == "keep"); // not printed: maybe a picture
    EXPECT_TRUE(isPng(contentOf(dotted)));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"keep.png", "keep.png."}));
    DeleteFileW(widen(dotted).c_str());
}

// Another program holds the file open and lets others write it, not
// replace it: the picture is written into that file.
TEST(VxhostCli, APngToAFileAnotherProgramHoldsOpenIsWrittenInPlace)
{
    const fs::path folder = scratchFolder("vxhost_cli_held_open");
    const fs::path png = folder / "a.png";
    std::ofstream(png, std::ios::binary) << "old";
    const HeldOpen held(png, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(held.handle, INVALID_HANDLE_VALUE) << GetLastError();
    const auto result = paintHatchesTo(png.string());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    char start[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(held.handle, start, sizeof start, &read, nullptr));
    EXPECT_EQ(std::string(start, read), "\x89PNG\r\n\x1a\n"); // in the file the program has open
    EXPECT_TRUE(isPng(contentOf(png.string())));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"a.png"});
}

TEST(VxhostCli, APngToAFolderIsRefused)
{
    const fs::path folder = scratchFolder("vxhost_cli_folder");
    for (const std::string& name : {folder.string(), folder.string() + "\\"}) {
        SCOPED_TRACE(name);
        const auto result = paintHatchesTo(name);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("vxhost: cannot write \"", 0), 0u) << result.err;
        EXPECT_TRUE(endsWith(result.err, ": it is a folder\n")) << result.err;
        EXPECT_TRUE(namesIn(folder).empty());
    }
}

// The module file being painted, where it cannot be replaced, is not
// written in place either: that would take its code away.
TEST(VxhostCli, APngOverTheLoadedModuleFileIsRefused)
{
    const std::string original = contentOf(gui);
    for (const bool heldOpen : {false, true}) {
        SCOPED_TRACE(heldOpen ? "held open by another program that lets others write it" : "loaded only");
        const fs::path folder = scratchFolder(heldOpen ? "vxhost_cli_loaded_held" : "vxhost_cli_loaded");
        const fs::path module = folder / "VX-GUI-SDK3.sem";
        fs::copy_file(gui, module);
        std::optional<HeldOpen> held;
        if (heldOpen) {
            held.emplace(module, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_NE(held->handle, INVALID_HANDLE_VALUE) << GetLastError();
        }
        const auto result = vxtest::runVxhost(
            {"paint", module.string(), "VX-Hatches-SDK3", "--rect", "0,20,0,110", "--png", module.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("vxhost: cannot write \"", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(": it is loaded by vxhost and is not written in place ("), std::string::npos)
            << result.err;
        EXPECT_TRUE(endsWith(result.err, ")\n")) << result.err;
        EXPECT_TRUE(contentOf(module.string()) == original);
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"VX-GUI-SDK3.sem"});
    }
}

// A file's DACL in SDDL, or "" where it cannot be read.
std::string daclOf(const fs::path& file)
{
    const HeldOpen open(file, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(open.handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
            &descriptor) != ERROR_SUCCESS)
        return "";
    wchar_t* text = nullptr;
    std::string sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
            &text, nullptr))
        sddl = vxhost::utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text)));
    LocalFree(text);
    LocalFree(descriptor);
    return sddl;
}

TEST(VxhostCli, APngKeepsTheDaclOfTheFileItReplaces)
{
    const fs::path folder = scratchFolder("vxhost_cli_dacl");
    const fs::path png = folder / "a.png";
    std::ofstream(png, std::ios::binary) << "old";
    std::ofstream(folder / "b.png", std::ios::binary) << "new";
    // All access for everyone, nothing inherited: not what a new file gets.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor,
        nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    std::wstring name = png.wstring();
    const DWORD set = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
    const std::string kept = daclOf(png);
    ASSERT_NE(kept, "");
    ASSERT_NE(kept, daclOf(folder / "b.png"));
    fs::remove(folder / "b.png");

    const auto result = paintHatchesTo(png.string());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(isPng(contentOf(png.string())));
    EXPECT_EQ(daclOf(png), kept);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"a.png"});
}
#endif

#ifndef _WIN32
// Runs vxhost with standard output on /dev/full: (status, standard error).
std::pair<int, std::string> runIntoFullDevice(const Args& args)
{
    const std::string errPath = vxtest::uniqueTempPath("vxhost_cli_full_err", ".txt");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open("/dev/full", O_WRONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0)
            _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(VXHOST_PATH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VXHOST_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(errPath);
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

TEST(VxhostCli, AFailedWriteOfStandardOutputIsAFailure)
{
    const Args cases[] = {
        {"list", dsp},
        {"audio", dsp, "VX-SoftclipSDK3", "--frames", "3"},       // less than a buffer
        {"audio", dsp, "VX-SoftclipSDK3", "--frames", "1000000"}, // many buffers
        {"gui", gui, "VX-Float-RedirSDK3", "0=1"},
        {"paint", gui, "VX-Hatches-SDK3", "--rect", "0,10,0,10"},
        {"audio", "--help"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const auto [status, err] = runIntoFullDevice(args);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err, "vxhost: cannot write standard output: No space left on device\n");
    }
}
#endif

} // namespace
