// vxhost paint: the GDI+ call log it prints, the size and what the module
// sends, the PNG of the canvas and how it is written, and bad arguments.
#include "canvas.h"

#include <gtest/gtest.h>
#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Lines = std::vector<std::string>;

vxtest::CommandResult paint(const std::string& id, const std::vector<std::string>& more)
{
    std::vector<std::string> args = {"paint", vxtest::modulePath("VX-GUI-SDK3.sem"), id};
    args.insert(args.end(), more.begin(), more.end());
    return vxtest::runVxhost(args);
}

std::string pngPath()
{
    std::string path = vxtest::uniqueTempPath("vxhost_paint", ".png");
    std::remove(path.c_str());
    return path;
}

Lines meterLines(const std::string& text)
{
    return {"GdiplusStartup token1 {1, null, 0, 0} null", "size 110 20", "GdipCreateFromHDC hdc1 graphics1",
        "GdipCreateSolidFill 0xFF000000 brush1", "GdipFillRectangleI graphics1 brush1 0 0 110 20",
        "GdipCreateSolidFill 0xFF00FA00 brush2", "GdipCreateFontFamilyFromName \"Arial\" null family1",
        "GdipCreateFont family1 0 0 2 null -> InvalidParameter",
        "GdipDrawString graphics1 \"" + text + "\" -1 null {2, 2, 0, 0} null brush2 -> InvalidParameter"};
}

Lines meterEnd(bool floatOrder)
{
    Lines end = floatOrder ? Lines{"GdipDeleteFont null -> InvalidParameter", "GdipDeleteBrush brush2"}
                           : Lines{"GdipDeleteBrush brush2", "GdipDeleteFont null -> InvalidParameter"};
    end.insert(end.end(), {"GdipDeleteBrush brush1", "GdipFlush graphics1 0", "GdipDeleteGraphics graphics1",
                              "GdipDeleteFontFamily family1", "GdiplusShutdown token1"});
    return end;
}

Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(VxhostPaint, EachDrawingModuleBeforeAnyNotification)
{
    struct Case {
        const char* id;
        Lines out;
    };
    const Case cases[] = {
        {"VX-Hatches-SDK3",
            {"GdiplusStartup token1 {1, null, 0, 0} null", "size 100 20", "GdipCreateFromHDC hdc1 graphics1",
                "GdipCreateHatchBrush 4 0xFF00FF00 0xFF000000 brush1", "GdipFillRectangleI graphics1 brush1 0 0 110 20",
                "GdipDeleteBrush brush1", "GdipFlush graphics1 0", "GdipDeleteGraphics graphics1",
                "GdiplusShutdown token1"}},
        {"VX-Meter-Bool-SDK3", concat(meterLines("False"), meterEnd(false))},
        {"VX-Meter-Float-SDK3", concat(meterLines("0.00"), meterEnd(true))},
        {"VX-Meter-Int-SDK3", concat(meterLines("0"), meterEnd(false))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string png = pngPath();
        const auto result = paint(c.id, {"--rect", "0,20,0,110", "--offer", "200,20", "--png", png});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(vxtest::lines(result.out), c.out);
        EXPECT_EQ(result.err, "");
        vxhost::Picture picture;
        ASSERT_TRUE(vxhost::readPng(png, picture));
        ASSERT_EQ(picture.width, 110);
        ASSERT_EQ(picture.height, 20);
        const bool hatches = std::string(c.id) == "VX-Hatches-SDK3";
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 110; ++x)
                ASSERT_EQ(picture.pixels[static_cast<size_t>(y * 110 + x)],
                    hatches && (x % 8 == 0 || y % 8 == 0) ? 0xFF00FF00u : 0xFF000000u)
                    << "(" << x << ", " << y << ")";
        std::remove(png.c_str());
    }
}

TEST(VxhostPaint, StepsPrintTheirRedrawsAndThePngShowsTheText)
{
    const std::string png = pngPath();
    const auto result = paint("VX-Meter-Int-SDK3", {"--rect", "5,35,10,70", "1=16", "store:0=-42", "--png", png});
    EXPECT_EQ(result.status, 0) << result.err;
    const Lines out = vxtest::lines(result.out);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[1], "redraw"); // the font size's; the store asks for nothing
    EXPECT_NE(out[2], "redraw");
    EXPECT_NE(std::find(out.begin(), out.end(), "GdipDrawString graphics1 \"-42\" -1 font1 {2, 2, 0, 0} null brush2"),
        out.end());
    vxhost::Picture picture;
    ASSERT_TRUE(vxhost::readPng(png, picture));
    EXPECT_EQ(picture.width, 60);
    EXPECT_EQ(picture.height, 30);
    int32_t ink = 0;
    for (uint32_t p : picture.pixels) {
        ASSERT_TRUE(p == 0xFF000000u || p == 0xFF00FA00u) << std::hex << p;
        ink += p == 0xFF00FA00u;
    }
    EXPECT_GT(ink, 20);
    std::remove(png.c_str());
}

TEST(VxhostPaint, AnEmptyAreaPaintsWithoutAPictureAndIsRefusedWithOne)
{
    for (const char* rect : {"0,0,0,10", "0,20,50,10", "0,0,110,20"}) {
        SCOPED_TRACE(rect);
        const auto calls = paint("VX-Hatches-SDK3", {"--rect", rect});
        EXPECT_EQ(calls.status, 0) << calls.err;
        EXPECT_NE(calls.out.find("GdipFillRectangleI graphics1 brush1"), std::string::npos);
        EXPECT_EQ(calls.err, "");

        // Refused before the module is created: nothing runs.
        const std::string png = pngPath();
        const auto refused = paint("VX-Hatches-SDK3", {"--rect", rect, "--png", png});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(vxtest::lines(refused.err).size(), 1u) << refused.err;
        EXPECT_NE(refused.err.find("R0 to R3 are top, bottom, left, right"), std::string::npos) << refused.err;
        vxhost::Picture picture;
        EXPECT_FALSE(vxhost::readPng(png, picture));
    }
}

TEST(VxhostPaint, BadArgumentsExitWithStatusTwo)
{
    const std::vector<std::vector<std::string>> bad = {
        {"VX-Hatches-SDK3"},                                   // no --rect
        {"VX-Hatches-SDK3", "--rect", "0,1,2"},
        {"VX-Hatches-SDK3", "--rect", "0,1,2,3,4"},
        {"VX-Hatches-SDK3", "--rect", "0,a,2,3"},
        {"VX-Hatches-SDK3", "--rect"},
        {"VX-Hatches-SDK3", "--rect", "0,1,0,1", "--offer", "5"},
        {"VX-Hatches-SDK3", "--rect", "0,1,0,1", "--bogus"},
        {"VX-Hatches-SDK3", "--rect", "0,1,0,1", "0=x"},
        {"VX-Hatches-SDK3", "--rect", "0,100000,0,10"},        // larger than a canvas
        {"VX-Int-RedirSDK3", "--rect", "0,1,0,1"},             // does not draw
        {"VX-No-Such-SDK3", "--rect", "0,1,0,1"},
    };
    for (const auto& args : bad) {
        const auto result = paint(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
        EXPECT_EQ(result.status, 2) << args.back() << "\n" << result.out;
        EXPECT_EQ(vxtest::lines(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("vxhost: ", 0), 0u) << result.err;
    }
}

// ---- Writing the PNG

namespace fs = std::filesystem;

// A folder of the test's own, empty, removed with what it holds when done.
struct Folder {
    std::string path; // ends in '/'

    Folder()
    {
        const fs::path folder = vxtest::uniqueTempPath("vxhost_paint");
        remove(folder);
        fs::create_directories(folder);
        // Open to the user vxhost may run as.
        fs::permissions(folder, fs::perms::all);
        path = folder.string() + "/";
    }
    ~Folder() { remove(path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    static void remove(const fs::path& folder)
    {
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }
};

// The folder's names, temporary files included, sorted.
Lines namesIn(const std::string& folder)
{
    Lines names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void putFile(const std::string& path, const std::string& text, fs::perms mode)
{
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
}

std::string contentOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The hatches of a 110 x 20 area: a line at (0, 0), none at (1, 1).
bool isHatchesPng(const std::string& path)
{
    vxhost::Picture picture;
    return vxhost::readPng(path, picture) && picture.width == 110 && picture.height == 20 &&
           picture.pixels[0] == 0xFF00FF00u && picture.pixels[111] == 0xFF000000u;
}

vxtest::CommandResult paintHatchesTo(const std::string& png, const vxtest::Restrictions& restrictions = {})
{
    return vxtest::runVxhost({"paint", vxtest::modulePath("VX-GUI-SDK3.sem"), "VX-Hatches-SDK3", "--rect", "0,20,0,110",
                                 "--png", png},
        restrictions);
}

fs::perms newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<fs::perms>(0666 & ~mask);
}

constexpr fs::perms readWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
constexpr fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms ownerAndGroup = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;

// Leaves the folder open to no one for new files: for any user but root,
// which ignores that (a case run as root runs vxhost as user nobody).
void closeToNewFiles(const std::string& folder)
{
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

// vxhost's one line for a PNG it did not write. The name is quoted only up
// to 80 characters (then "..."), so only what is always printed is matched.
void expectNotWritten(const vxtest::CommandResult& result, const std::string& reason)
{
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(vxtest::lines(result.err).size(), 1u) << result.err;
    EXPECT_EQ(result.err.rfind("vxhost: cannot write \"", 0), 0u) << result.err;
    const std::string end = ": " + reason + "\n";
    EXPECT_TRUE(result.err.size() >= end.size() && result.err.compare(result.err.size() - end.size(), end.size(), end) == 0)
        << result.err;
}

// One case: the scratch folder made ready by setUp, then the hatches painted
// to its "a.png". Nothing, with a note, for a case run as user nobody where
// that user cannot reach vxhost, its module file or the folder (a checkout
// in a folder closed to others keeps it out).
std::optional<vxtest::CommandResult> paintCase(const Folder& scratch, const char* name,
    const std::function<void(const std::string& folder)>& setUp, const vxtest::Restrictions& restrictions)
{
    const std::string& folder = scratch.path;
    if (restrictions.unprivileged && !vxtest::unprivilegedReaches({vxtest::modulePath("VX-GUI-SDK3.sem"), folder})) {
        std::printf("note: %s: not run, user nobody cannot reach vxhost, its module file or %s\n", name, folder.c_str());
        return std::nullopt;
    }
    setUp(folder);
    return paintHatchesTo(folder + "a.png", restrictions);
}

TEST(VxhostPaint, ThePngTakesTheTargetsPlaceWhereLinksLeadKeepingItsPermissions)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> setUp;
        vxtest::Restrictions restrictions;
        Lines names;         // in the folder afterwards
        const char* written; // holds the picture; the target is "a.png"
        fs::perms mode;
    };
    const Case cases[] = {
        {"a new file", [](const std::string&) {}, {}, {"a.png"}, "a.png", newFileMode()},
        {"an earlier file", [](const std::string& f) { putFile(f + "a.png", "old", ownerAndGroup); }, {}, {"a.png"},
            "a.png", ownerAndGroup},
        {"a link to an earlier file",
            [](const std::string& f) {
                putFile(f + "b.png", "old", readWrite);
                fs::create_symlink("b.png", f + "a.png");
            },
            {}, {"a.png", "b.png"}, "b.png", readWrite},
        {"links to no file yet, one absolute",
            [](const std::string& f) {
                fs::create_directory(f + "sub");
                fs::create_symlink(f + "sub/c", f + "a.png");
                fs::create_symlink("b.png", f + "sub/c");
            },
            {}, {"a.png", "sub"}, "sub/b.png", newFileMode()},
        // Written in place.
        {"an earlier file in a folder that takes no new file",
            [](const std::string& f) {
                putFile(f + "a.png", "old", readWrite);
                closeToNewFiles(f);
            },
            {-1, true}, {"a.png"}, "a.png", readWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder scratch;
        const std::string& folder = scratch.path;
        const auto result = paintCase(scratch, c.name, c.setUp, c.restrictions);
        if (!result)
            continue;
        EXPECT_EQ(result->status, 0) << result->err;
        EXPECT_EQ(result->err, "");
        EXPECT_EQ(namesIn(folder), c.names);
        EXPECT_TRUE(isHatchesPng(folder + c.written));
        EXPECT_EQ(fs::status(folder + c.written).permissions(), c.mode);
        if (std::string(c.written) != "a.png") {
            EXPECT_TRUE(fs::is_symlink(folder + "a.png"));
        }
        if (std::string(c.written) == "sub/b.png") {
            EXPECT_EQ(namesIn(folder + "sub"), (Lines{"b.png", "c"}));
        }
    }
}

TEST(VxhostPaint, AFailedPngLeavesNoFileAndAnEarlierOneAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> setUp;
        vxtest::Restrictions restrictions;
        const char* reason;
        Lines names; // in the folder afterwards; an "a.png" still says "old"
    };
    const vxtest::Restrictions tooSmall{100, false}; // the picture takes 150 bytes; SIGXFSZ as the system leaves it
    const vxtest::Restrictions unprivileged{-1, true};
    const auto earlier = [](fs::perms mode) {
        return [mode](const std::string& f) { putFile(f + "a.png", "old", mode); };
    };
    const Case cases[] = {
        {"a new file", [](const std::string&) {}, tooSmall, "File too large", {}},
        {"an earlier file", earlier(readWrite), tooSmall, "File too large", {"a.png"}},
        {"an earlier file not to be written", earlier(readOnly), unprivileged, "Permission denied", {"a.png"}},
        {"a new file in a folder that takes none", closeToNewFiles, unprivileged, "Permission denied", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder scratch;
        const std::string& folder = scratch.path;
        const auto result = paintCase(scratch, c.name, c.setUp, c.restrictions);
        if (!result)
            continue;
        expectNotWritten(*result, c.reason);
        EXPECT_EQ(namesIn(folder), c.names);
        if (!c.names.empty()) {
            EXPECT_EQ(contentOf(folder + "a.png"), "old");
        }
    }
}

TEST(VxhostPaint, ATargetWhosePathFitsIsWrittenHoweverLongItsFolder)
{
    // A folder of 4,080 characters, a target of 4,086 ("/a.png"): no
    // temporary file's full name would fit beside it, but that name is
    // never spelt out.
    const Folder scratch;
    std::string deep = scratch.path;
    while (deep.size() < 4080 - 201)
        deep += std::string(200, 'd') + "/";
    deep += std::string(4080 - deep.size(), 'e');
    fs::create_directories(deep);
    const std::string target = deep + "/a.png";
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "an earlier file" : "a new file");
        if (earlier)
            putFile(target, "old", readWrite);
        const auto result = paintHatchesTo(target);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(isHatchesPng(target));
        EXPECT_EQ(namesIn(deep), Lines{"a.png"});
    }
}

TEST(VxhostPaint, APngOverTheModuleFileBeingPaintedReplacesItOrIsRefused)
{
    // The loaded file stays mapped until vxhost ends: truncating it would
    // take its code away. It is replaced, or, where its folder takes no new
    // file, left as it was.
    struct Case {
        const char* name;
        bool folderTakesNewFiles;
    };
    for (const Case& c : {Case{"a folder that takes new files", true}, Case{"a folder that takes none", false}}) {
        SCOPED_TRACE(c.name);
        const Folder scratch;
        const std::string& folder = scratch.path;
        const std::string copy = folder + "VX-GUI-SDK3.sem";
        fs::copy_file(vxtest::modulePath("VX-GUI-SDK3.sem"), copy);
        fs::permissions(copy, fs::perms::all); // writable by whoever runs vxhost
        const vxtest::Restrictions restrictions{-1, !c.folderTakesNewFiles};
        if (restrictions.unprivileged && !vxtest::unprivilegedReaches({copy})) {
            std::printf("note: %s: not run, user nobody cannot reach vxhost or %s\n", c.name, folder.c_str());
            continue;
        }
        if (!c.folderTakesNewFiles)
            closeToNewFiles(folder);
        const auto result =
            vxtest::runVxhost({"paint", copy, "VX-Hatches-SDK3", "--rect", "0,20,0,110", "--png", copy}, restrictions);
        EXPECT_EQ(namesIn(folder), Lines{"VX-GUI-SDK3.sem"});
        if (c.folderTakesNewFiles) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(isHatchesPng(copy));
        } else {
            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_NE(result.err.find("it is loaded by vxhost and is not written in place (Permission denied)"),
                std::string::npos)
                << result.err;
            EXPECT_EQ(vxtest::lines(result.err).size(), 1u) << result.err;
            EXPECT_EQ(contentOf(copy), contentOf(vxtest::modulePath("VX-GUI-SDK3.sem")));
        }
    }
}

// ---- Names of vxhost's own descriptors

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a command line in folder: its exit status, -1 when a signal ended it.
int runShell(const std::string& folder, const std::string& line)
{
    const int status = std::system(("cd " + shellQuoted(folder) + " && " + line).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command line that paints the hatches to pngWord, a word of the shell.
std::string paintHatchesLine(const std::string& pngWord)
{
    return shellQuoted(VXHOST_PATH) + " paint " + shellQuoted(vxtest::modulePath("VX-GUI-SDK3.sem")) +
           " VX-Hatches-SDK3 --rect 0,20,0,110 --png " + pngWord;
}

ino_t inodeOf(const std::string& path)
{
    struct stat file{};
    return ::stat(path.c_str(), &file) == 0 ? file.st_ino : 0;
}

// Whether text, from its first PNG signature on, is the hatches' picture
// and nothing more.
bool endsInHatchesPng(const std::string& text, const std::string& scratchFile)
{
    const size_t start = text.find("\x89PNG");
    if (start == std::string::npos)
        return false;
    putFile(scratchFile, text.substr(start), readWrite);
    const std::string end = "IEND\xae\x42\x60\x82";
    return isHatchesPng(scratchFile) && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(VxhostPaint, EveryNameOfItsOwnDescriptorWritesThroughIt)
{
    // The descriptor named is open on "log", which holds a line, for
    // appending: the picture follows the line, and the call log where
    // standard output is the same open file, in the same file. vxhost is
    // started by exec, so $$ is its own process.
    struct Case {
        const char* name;
        const char* png; // a word of the shell
        const char* redirections;
        bool callLogBefore; // standard output is the log's open file too
    };
    const Case cases[] = {
        {"standard output", "/dev/stdout", ">> log 2> err", true},
        {"its descriptor", "/dev/fd/1", ">> log 2> err", true},
        {"its descriptor in proc", "/proc/self/fd/1", ">> log 2> err", true},
        {"its descriptor in the thread's proc", "/proc/thread-self/fd/1", ">> log 2> err", true},
        {"its descriptor under the process's number", "/proc/$$/fd/1", ">> log 2> err", true},
        {"its descriptor in the task folder", "/proc/$$/task/$$/fd/1", ">> log 2> err", true},
        {"a link to standard output", "link", ">> log 2> err", true},
        {"standard error", "/dev/stderr", "> /dev/null 2>> log", false},
        {"standard error when standard output is a pipe", "/dev/stderr", "2>> log | cat > /dev/null", false},
        {"another descriptor", "/dev/fd/3", "3>> log > /dev/null 2> err", false},
        {"another descriptor in proc", "/proc/self/fd/5", "5>> log > /dev/null 2> err", false},
        {"standard output under another number", "/dev/fd/3", ">> log 3>&1 2> err", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder scratch;
        const std::string& folder = scratch.path;
        putFile(folder + "log", "old\n", readWrite);
        putFile(folder + "err", "", readWrite);
        fs::create_symlink("/dev/stdout", folder + "link");
        const ino_t log = inodeOf(folder + "log");
        EXPECT_EQ(runShell(folder, "exec " + paintHatchesLine(c.png) + " " + c.redirections), 0);
        const std::string text = contentOf(folder + "log");
        EXPECT_EQ(inodeOf(folder + "log"), log); // the same file, not a new one
        EXPECT_EQ(text.rfind(c.callLogBefore ? "old\nGdiplusStartup " : "old\n\x89PNG", 0), 0u) << text.substr(0, 40);
        EXPECT_TRUE(endsInHatchesPng(text, folder + "picture.png"));
        EXPECT_EQ(contentOf(folder + "err"), "");
        EXPECT_EQ(namesIn(folder), (Lines{"err", "link", "log", "picture.png"}));
    }
}

TEST(VxhostPaint, ADescriptorNotOpenForWritingFailsAndChangesNothing)
{
    struct Case {
        const char* png;
        const char* redirection;
    };
    for (const Case& c : {Case{"/dev/stdin", "< in.txt"}, Case{"/proc/self/fd/0", "< in.txt"},
             Case{"/dev/fd/3", "3< in.txt"}}) {
        SCOPED_TRACE(c.png);
        const Folder scratch;
        const std::string& folder = scratch.path;
        putFile(folder + "in.txt", "in\n", readWrite);
        EXPECT_EQ(runShell(folder, paintHatchesLine(c.png) + " " + c.redirection + " > /dev/null 2> err"), 1);
        EXPECT_EQ(contentOf(folder + "err"), std::string("vxhost: cannot write \"") + c.png + "\": Bad file descriptor\n");
        EXPECT_EQ(contentOf(folder + "in.txt"), "in\n");
        EXPECT_EQ(namesIn(folder), (Lines{"err", "in.txt"}));
    }
}

// ---- The system's protections, and files that cannot be replaced

// Whether the system keeps links and files in sticky folders from other
// users, as common systems do; the reason when it does not.
std::optional<std::string> stickyFolderProtectionsOff()
{
    for (const char* name : {"protected_symlinks", "protected_regular", "protected_fifos"}) {
        const std::string value = contentOf(std::string("/proc/sys/fs/") + name);
        if (value.empty() || value[0] < '1' || value[0] > '2')
            return std::string("fs.") + name + " is not on here (" + (value.empty() ? "unreadable" : value.substr(0, 1)) +
                   "), and only root can turn it on";
    }
    return std::nullopt;
}

// Makes a symbolic link owned by another user.
void linkOf(uid_t owner, const std::string& to, const std::string& link)
{
    fs::create_symlink(to, link);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0) << std::strerror(errno);
}

constexpr uid_t nobody = 65534;
constexpr uid_t daemonUser = 1; // a user neither vxhost's nor the folder's

TEST(VxhostPaint, ALinkAnotherUserPlacedInASharedFolderIsNotFollowed)
{
    // The classic attack through a shared temporary folder: a user's link
    // to root's file, or to a name where root would make one. Root runs
    // vxhost; the system refuses to follow the link.
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's link needs root to be made";
    if (const auto off = stickyFolderProtectionsOff())
        GTEST_SKIP() << *off;
    struct Case {
        const char* name;
        const char* to; // in the scratch folder
    };
    for (const Case& c : {Case{"to root's file", "victim.txt"}, Case{"to no file yet", "new.png"}}) {
        SCOPED_TRACE(c.name);
        const Folder scratch;
        const std::string& folder = scratch.path;
        putFile(folder + "victim.txt", "SECRET\n", ownerAndGroup);
        fs::create_directory(folder + "shared");
        fs::permissions(folder + "shared", fs::perms::all | fs::perms::sticky_bit);
        linkOf(nobody, folder + c.to, folder + "shared/out.png");
        expectNotWritten(paintHatchesTo(folder + "shared/out.png"), "Permission denied");
        EXPECT_EQ(contentOf(folder + "victim.txt"), "SECRET\n");
        EXPECT_EQ(namesIn(folder), (Lines{"shared", "victim.txt"}));
        EXPECT_EQ(namesIn(folder + "shared"), Lines{"out.png"});
    }
}

TEST(VxhostPaint, AWritableFileThatCannotBeReplacedIsWrittenInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's file and a mount need root to be made";
    // Another user's 0666 file in a sticky folder: vxhost, as user nobody,
    // may write it but not rename over it (EPERM); the system may keep it
    // from being created, but not from being written.
    {
        SCOPED_TRACE("another user's file in a sticky folder");
        const Folder scratch;
        const std::string& folder = scratch.path;
        const auto result = paintCase(scratch, "another user's file in a sticky folder",
            [](const std::string& f) {
                putFile(f + "a.png", "old", readWrite);
                ASSERT_EQ(::chown((f + "a.png").c_str(), daemonUser, daemonUser), 0);
                fs::permissions(f, fs::perms::all | fs::perms::sticky_bit);
            },
            vxtest::Restrictions{-1, true});
        if (result) {
            EXPECT_EQ(result->status, 0) << result->err;
            EXPECT_EQ(result->err, "");
            EXPECT_EQ(namesIn(folder), Lines{"a.png"});
            EXPECT_TRUE(isHatchesPng(folder + "a.png"));
        }
    }
    // The same as a FIFO, which a reader is waiting on.
    {
        SCOPED_TRACE("another user's FIFO in a sticky folder");
        const Folder scratch;
        const std::string& folder = scratch.path;
        int reader = -1;
        const auto result = paintCase(scratch, "another user's FIFO in a sticky folder",
            [&reader](const std::string& f) {
                ASSERT_EQ(::mkfifo((f + "a.png").c_str(), 0666), 0);
                ASSERT_EQ(::chmod((f + "a.png").c_str(), 0666), 0);
                ASSERT_EQ(::chown((f + "a.png").c_str(), daemonUser, daemonUser), 0);
                fs::permissions(f, fs::perms::all | fs::perms::sticky_bit);
                reader = ::open((f + "a.png").c_str(), O_RDONLY | O_NONBLOCK);
            },
            vxtest::Restrictions{-1, true});
        if (result) {
            ASSERT_GE(reader, 0);
            std::string got;
            char buffer[4096];
            for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
                got.append(buffer, static_cast<size_t>(n));
            EXPECT_EQ(result->status, 0) << result->err;
            EXPECT_EQ(result->err, "");
            EXPECT_TRUE(endsInHatchesPng(got, folder + "picture.png"));
            EXPECT_EQ(got.rfind("\x89PNG", 0), 0u);
        }
        if (reader >= 0)
            ::close(reader);
    }
    // A file mounted on its own, as a one-file container volume: renaming
    // over a mount point is refused (EBUSY).
    {
        SCOPED_TRACE("a file mounted on its own");
        const Folder scratch;
        const std::string& folder = scratch.path;
        putFile(folder + "a.png", "old", readWrite);
        putFile(folder + "volume", "volume", readWrite);
        if (::mount((folder + "volume").c_str(), (folder + "a.png").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            std::printf("note: a file mounted on its own: not run, no bind mount here (%s)\n", std::strerror(errno));
            return;
        }
        const auto result = paintHatchesTo(folder + "a.png");
        const bool pictureThere = isHatchesPng(folder + "a.png");
        ::umount2((folder + "a.png").c_str(), MNT_DETACH);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(pictureThere);
        EXPECT_TRUE(isHatchesPng(folder + "volume"));
        EXPECT_EQ(contentOf(folder + "a.png"), "old");
        EXPECT_EQ(namesIn(folder), (Lines{"a.png", "volume"}));
    }
}

// ---- What a replacement keeps

// A file's extended attribute, or nothing.
std::optional<std::string> attributeOf(const std::string& path, const char* name)
{
    char value[1024];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::nullopt : std::optional<std::string>(std::string(value, static_cast<size_t>(n)));
}

// An ACL as the system stores it: entries of tag, permissions and id.
std::string aclBytes(std::initializer_list<std::array<uint32_t, 3>> entries)
{
    std::string bytes;
    const auto put = [&bytes](uint32_t value, size_t size) {
        for (size_t i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4); // version
    for (const auto& entry : entries) {
        put(entry[0], 2);
        put(entry[1], 2);
        put(entry[2], 4);
    }
    return bytes;
}

constexpr uint32_t anyone = 0xFFFFFFFF;
constexpr uint32_t userObject = 0x01, namedUser = 0x02, groupObject = 0x04, mask = 0x10, other = 0x20;

TEST(VxhostPaint, AReplacementKeepsTheFilesExtendedAttributesAndItsAcl)
{
    const std::string ownerAndNobody = aclBytes({{userObject, 6, anyone}, {namedUser, 6, nobody},
        {groupObject, 4, anyone}, {mask, 6, anyone}, {other, 0, anyone}});
    struct Case {
        const char* name;
        bool fileAttributes; // user.origin and an ACL that lets user nobody write
        bool folderDefaultAcl; // that lets user nobody read
    };
    const Case cases[] = {
        {"a file with an origin and an ACL", true, false},
        {"the same in a folder with its own default ACL", true, true},
        {"a file without, in a folder with a default ACL", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder scratch;
        const std::string& folder = scratch.path;
        const std::string png = folder + "a.png";
        putFile(png, "old", ownerAndGroup);
        if (c.fileAttributes &&
            (::setxattr(png.c_str(), "user.origin", "camera", 6, 0) != 0 ||
                ::setxattr(png.c_str(), "system.posix_acl_access", ownerAndNobody.data(), ownerAndNobody.size(), 0) != 0)) {
            std::printf("note: %s: not run, no extended attributes or ACLs here (%s)\n", c.name, std::strerror(errno));
            continue;
        }
        const std::string folderAcl = aclBytes({{userObject, 7, anyone}, {namedUser, 5, nobody},
            {groupObject, 5, anyone}, {mask, 5, anyone}, {other, 5, anyone}});
        if (c.folderDefaultAcl &&
            ::setxattr(folder.c_str(), "system.posix_acl_default", folderAcl.data(), folderAcl.size(), 0) != 0) {
            std::printf("note: %s: not run, no default ACLs here (%s)\n", c.name, std::strerror(errno));
            continue;
        }
        const auto origin = attributeOf(png, "user.origin");
        const auto acl = attributeOf(png, "system.posix_acl_access");
        const fs::perms mode = fs::status(png).permissions();
        const auto result = paintHatchesTo(png);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(isHatchesPng(png));
        EXPECT_EQ(attributeOf(png, "user.origin"), origin);
        EXPECT_EQ(attributeOf(png, "system.posix_acl_access"), acl);
        EXPECT_EQ(fs::status(png).permissions(), mode);
        EXPECT_EQ(namesIn(folder), Lines{"a.png"});
    }
}

TEST(VxhostPaint, ATemporaryFileThatCannotBeRemovedIsNamed)
{
    // A folder that takes new files but lets none go (append-only): neither
    // the replace nor the removal is let through. The picture stays in the
    // temporary file, which the message names; the target is as it was.
    if (geteuid() != 0)
        GTEST_SKIP() << "an append-only folder needs root to be made";
    const Folder scratch;
    const std::string& folder = scratch.path;
    putFile(folder + "a.png", "old", readWrite);
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(handle, 0);
    int flags = 0;
    if (::ioctl(handle, FS_IOC_GETFLAGS, &flags) != 0 ||
        (flags |= FS_APPEND_FL, ::ioctl(handle, FS_IOC_SETFLAGS, &flags)) != 0) {
        ::close(handle);
        GTEST_SKIP() << "no append-only folders here (" << std::strerror(errno) << ")";
    }
    const auto result = paintHatchesTo(folder + "a.png");
    flags &= ~FS_APPEND_FL;
    ::ioctl(handle, FS_IOC_SETFLAGS, &flags);
    ::close(handle);

    const Lines names = namesIn(folder);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "a.png");
    const std::string& temporary = names[0];
    EXPECT_TRUE(temporary.starts_with(".vxhost-") && temporary.ends_with(".tmp")) << temporary;
    EXPECT_TRUE(isHatchesPng(folder + temporary));
    EXPECT_EQ(contentOf(folder + "a.png"), "old");
    const std::string named = fs::canonical(folder).string() + "/" + temporary;
    expectNotWritten(result, "Operation not permitted; the temporary file " + named +
                                 " is left behind (Operation not permitted)");
}

// ---- Signals

// A file's name ending in ".tmp" was made in the watched folder.
bool temporaryFileMade(int watch)
{
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && std::string(event->name).ends_with(".tmp"))
            return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return false;
}

TEST(VxhostPaint, AnEndingSignalDuringTheWriteLeavesNoTemporaryFile)
{
    // vxhost is held still as soon as its temporary file is made, then
    // signalled and let go. A run that ended before it was held is
    // repeated. The temporary file is never open to others where the file
    // it replaces is not (0600).
    struct Case {
        const char* name;
        bool earlier; // an "a.png" that says "old"; else none
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Case& c : {Case{"an earlier file", true}, Case{"a new file", false}}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + ", " + c.name);
            const Folder scratch;
            const std::string& folder = scratch.path;
            const std::string png = folder + "a.png";
            if (c.earlier)
                putFile(png, "old", fs::perms::owner_read | fs::perms::owner_write);
            bool signalled = false;
            for (int attempt = 0; attempt < 3 && !signalled; ++attempt) {
                const int watch = ::inotify_init1(IN_CLOEXEC);
                ASSERT_GE(watch, 0);
                ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
                std::vector<std::string> args = {VXHOST_PATH, "paint", vxtest::modulePath("VX-GUI-SDK3.sem"),
                    "VX-Hatches-SDK3", "--rect", "0,1024,0,1024", "--png", png};
                std::vector<char*> argv;
                for (std::string& a : args)
                    argv.push_back(a.data());
                argv.push_back(nullptr);
                posix_spawn_file_actions_t files;
                posix_spawn_file_actions_init(&files);
                posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
                posix_spawnattr_t attributes;
                posix_spawnattr_init(&attributes);
                sigset_t none;
                sigset_t endings;
                sigemptyset(&none);
                sigemptyset(&endings);
                sigaddset(&endings, signal);
                posix_spawnattr_setsigdefault(&attributes, &endings);
                posix_spawnattr_setsigmask(&attributes, &none);
                posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
                pid_t pid = 0;
                ASSERT_EQ(posix_spawn(&pid, VXHOST_PATH, &files, &attributes, argv.data(), environ), 0);
                posix_spawn_file_actions_destroy(&files);
                posix_spawnattr_destroy(&attributes);

                // Until it is held or has ended, at most a minute: a bound on a hang only.
                pollfd made{watch, POLLIN, 0};
                int status = 0;
                bool ended = false;
                for (int poll = 0; poll < 600 && !ended; ++poll) {
                    if (::poll(&made, 1, 100) == 1 && temporaryFileMade(watch)) {
                        ::kill(pid, SIGSTOP);
                        break;
                    }
                    ended = ::waitpid(pid, &status, WNOHANG) == pid;
                }
                ::close(watch);
                if (!ended) {
                    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
                }
                if (WIFSTOPPED(status)) {
                    for (const std::string& name : namesIn(folder)) {
                        if (c.earlier && name.ends_with(".tmp")) {
                            EXPECT_EQ(fs::status(folder + name).permissions() & (fs::perms::group_all | fs::perms::others_all),
                                fs::perms::none);
                        }
                    }
                    ::kill(pid, signal);
                    ::kill(pid, SIGCONT);
                    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                }
                signalled = WIFSIGNALED(status);
                if (signalled) {
                    EXPECT_EQ(WTERMSIG(status), signal);
                    EXPECT_EQ(namesIn(folder), c.earlier ? Lines{"a.png"} : Lines{});
                    if (c.earlier) {
                        // The earlier file, or, when the signal came after it was replaced, the picture.
                        EXPECT_TRUE(contentOf(png) == "old" || contentOf(png).rfind("\x89PNG", 0) == 0);
                    }
                } else {
                    EXPECT_EQ(WEXITSTATUS(status), 0); // done before it was held: the picture is there
                    EXPECT_EQ(namesIn(folder), Lines{"a.png"});
                    // As it was, for the next run.
                    if (c.earlier)
                        putFile(png, "old", fs::perms::owner_read | fs::perms::owner_write);
                    else
                        std::remove(png.c_str());
                }
            }
            EXPECT_TRUE(signalled);
        }
    }
}

TEST(VxhostPaint, DevicesAndPipesAreWrittenInPlace)
{
    // Standard output (a pipe here) through its link, which stays.
    const auto out = paintHatchesTo("/dev/stdout");
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.err, "");
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    const size_t start = out.out.find("\x89PNG");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(out.out.rfind("GdiplusStartup ", 0), 0u);
    const Folder scratch;
    const std::string png = scratch.path + "stdout.png";
    putFile(png, out.out.substr(start), readWrite);
    EXPECT_TRUE(isHatchesPng(png));

    const auto full = paintHatchesTo("/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "vxhost: cannot write \"/dev/full\": No space left on device\n");
}

} // namespace
