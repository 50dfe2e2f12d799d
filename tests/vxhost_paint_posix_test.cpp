// vxhost paint: the GDI+ call log it prints, the size and what the module
// sends, the PNG of the canvas and how it is written, and bad arguments.
#include "canvas.h"

#include <gtest/gtest.h>
#include "test_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = testing::TempDir() + "vxhost_paint_" + info->name() + ".png";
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
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        const fs::path folder = fs::path(testing::TempDir()) / (std::string("vxhost_paint_") + info->name());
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

// Leaves the folder open to its owner only for new files (root ignores that).
void closeToNewFiles(const std::string& folder)
{
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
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
    const vxtest::Restrictions tooSmall{100, false}; // the picture takes 150 bytes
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
        EXPECT_EQ(result->status, 1);
        EXPECT_EQ(result->err, "vxhost: cannot write \"" + folder + "a.png\": " + c.reason + "\n");
        EXPECT_EQ(namesIn(folder), c.names);
        if (!c.names.empty()) {
            EXPECT_EQ(contentOf(folder + "a.png"), "old");
        }
    }
}

TEST(VxhostPaint, APngOverTheModuleFileBeingPaintedLeavesItsPagesAlone)
{
    // The loaded file stays mapped until vxhost ends; truncating it there
    // would take its code away.
    const Folder scratch;
    const std::string& folder = scratch.path;
    const std::string copy = folder + "VX-GUI-SDK3.sem";
    fs::copy_file(vxtest::modulePath("VX-GUI-SDK3.sem"), copy);
    const auto result = vxtest::runVxhost({"paint", copy, "VX-Hatches-SDK3", "--rect", "0,20,0,110", "--png", copy});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(namesIn(folder), Lines{"VX-GUI-SDK3.sem"});
    EXPECT_TRUE(isHatchesPng(copy));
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
