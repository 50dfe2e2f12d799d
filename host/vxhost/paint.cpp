/*
 * Runs the paint command. Like gui, it creates a module and runs steps, but the module must also
 * expose a drawing interface. That interface is placed in a rectangle, optionally measured and
 * painted once into an off-screen canvas that can be saved as a PNG. Arguments and the area's size
 * are checked before the file is opened. A log printer is started before the module is created,
 * and after each phase (start-up, placement and steps, painting, destruction) the newly logged
 * calls are printed after whatever the module sent. Standard output is flushed and checked before
 * the PNG is written.
 */
#include "canvas.h"
#include "drawing.h"
#include "gui_host.h"
#include "module_file.h"
#include "text.h"
#include "vxhost.h"

#include <climits>
#include <cstdio>
#include <memory>

namespace vxhost {

// Printed by printHelp on --help and listed in main's full usage.
const char* const paintHelp =
    "vxhost paint FILE ID --rect R0,R1,R2,R3 [--offer W,H] [STEP...] [--png OUT.png]\n"
    "    Creates one drawing module, calls startUp, placeIn with the drawing area\n"
    "    R0,R1,R2,R3: its top, bottom, left and right, measureSize with the\n"
    "    offered size (W and H from 0; printed as 'size W H'), runs the steps as\n"
    "    vxhost gui does, paints once into a canvas of the area's size (width\n"
    "    R3-R2, height R1-R0, at most 16384 a side), destroys the module and\n"
    "    writes the canvas as a PNG, whole or not at all. The name is looked\n"
    "    up once, as the system follows it, with its protections. A name of one\n"
    "    of vxhost's own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N,\n"
    "    ...) is written through it as it is open, after what vxhost printed.\n"
    "    Otherwise a new file in the folder of the file found takes its place,\n"
    "    with its owner, group, permissions and extended attributes where the\n"
    "    system lets, and a failure keeps an earlier file as it was. Written in\n"
    "    place instead: devices, pipes, another process's open file, and a\n"
    "    writable file that cannot be replaced (its folder takes no new file, a\n"
    "    sticky folder, a file mounted on its own or held open by another\n"
    "    program), unless vxhost has it loaded. With --png the area must be at\n"
    "    least 1 x 1.\n"
    "    Prints what the module sends and every GDI+ call as it happens, one per\n"
    "    line: the function and its arguments (handles by name, colours\n"
    "    0xAARRGGBB, texts in double quotes, a status other than Ok as '-> Name').\n"
    "    The numbers are 32-bit ints. On Windows the system's GDI+ draws and no\n"
    "    GDI+ calls are printed.\n"
    "    Example:\n"
    "      vxhost paint build/modules/VX-GUI-SDK3.sem VX-Meter-Float-SDK3 --rect 0,20,0,110 1=14 0=3.14159 --png meter.png\n";

namespace {

// Larger sides than this make no canvas.
constexpr int64_t largestSide = 16384;

// Splits the text at each comma and parses every piece as an integer from lowest to INT32_MAX; the
// count is checked only afterwards. Example: "0,20,0,110" with count 4 gives {0, 20, 0, 110}.
// "1,,2" fails on its empty piece, and "1,2" with count 4 fails on the count.
std::vector<int32_t> parseIntList(const std::string& text, size_t count, int32_t lowest, const std::string& what)
{
    std::vector<int32_t> values;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        values.push_back(static_cast<int32_t>(parseInteger(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), what, lowest, INT32_MAX)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (values.size() != count)
        throw UsageError(what + " takes " + std::to_string(count) + " integers separated by commas, not " + quote(text));
    return values;
}

// Prints the GDI+ calls logged since the last time.
class CallLogPrinter {
public:
    // Clearing at construction drops any calls logged before this printer existed.
    CallLogPrinter() { clearGdiplusCallLog(); }
    void printNew()
    {
        // Prints from the saved position to the end of the log, so each logged call is printed
        // exactly once.
        const std::vector<std::string> log = gdiplusCallLog();
        for (; printed < log.size(); ++printed)
            std::printf("%s\n", log[printed].c_str());
    }

private:
    // Number of log lines already printed.
    size_t printed = 0;
};

} // namespace

int runPaint(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    std::vector<GuiStep> steps;
    std::vector<int32_t> rect;
    std::vector<int32_t> offer;
    std::string pngPath;
    bool png = false;
    const std::vector<Option> options = {
        {"--rect", true, [&](const std::string& v) { rect = parseIntList(v, 4, INT32_MIN, "--rect"); }},
        {"--offer", true, [&](const std::string& v) { offer = parseIntList(v, 2, 0, "--offer"); }},
        {"--png", true, [&](const std::string& v) {
             // An empty name is refused here, since parseArguments accepts an empty value.
             if (v.empty())
                 throw UsageError("--png needs a file name");
             pngPath = v;
             png = true;
         }},
    };
    const bool parsed = parseArguments(args, options, fileIdThenSteps(positional, steps));
    if (!parsed)
        return printHelp(paintHelp);
    // --rect is required; --offer, the steps and --png are optional.
    if (positional.size() != 2 || rect.empty())
        throw UsageError("usage: vxhost paint FILE ID --rect R0,R1,R2,R3 [--offer W,H] [STEP...] [--png OUT.png] (see vxhost paint --help)");

    // The canvas has the drawing area's size: width r3 - r2, height r1 - r0.
    const int64_t width = int64_t{rect[3]} - rect[2];
    // Widening to 64 bits keeps extreme values from overflowing. Rect 0,20,0,110 gives width 110
    // and height 20, while R2 = INT32_MIN with R3 = INT32_MAX gives 4294967295, which the next
    // check rejects.
    const int64_t height = int64_t{rect[1]} - rect[0];
    if (width > largestSide || height > largestSide)
        throw UsageError("drawing area " + std::to_string(width) + " x " + std::to_string(height) +
                         " is larger than a canvas can be (" + std::to_string(largestSide) + " a side)");
    // Without a picture an empty or inverted area still paints: the calls
    // are what one looks at then.
    if (png && (width < 1 || height < 1))
        throw UsageError("with --png the drawing area must be at least 1 x 1, not " + std::to_string(width) + " x " +
                         std::to_string(height) + " (width R3-R2, height R1-R0: R0 to R3 are top, bottom, left, right)");

    const std::unique_ptr<ModuleFile> file = openModuleFile(positional[0]);
    const std::u16string id = requireModule(*file, positional[0], positional[1], Side::Gui);

    // A zero or negative side makes a 0 x 0 canvas. Both casts fit, since each side is at most
    // 16384 by this point.
    Canvas canvas(width > 0 && height > 0 ? static_cast<int32_t>(width) : 0,
        width > 0 && height > 0 ? static_cast<int32_t>(height) : 0);
    // Created before the module, so calls logged while the module is created are printed with the
    // first batch after startUp.
    CallLogPrinter calls;
    std::unique_ptr<GuiModule> module = createGuiModule(*file, id);
    Ref<ISeGraphicsComposited> face = drawingFace(*module);
    // A GUI-side module without a drawing interface is sent to the gui command.
    if (!face)
        throw UsageError(quote(positional[1]) + " does not draw: run it with vxhost gui");
    // Typing the steps and installing the printer must come before startUp, as in runGui.
    prepareGuiSteps(*module, steps);

    reportResult(module->startUp());
    calls.printNew();
    reportResult(face->placeIn(gmpi::MpRect{rect[0], rect[1], rect[2], rect[3]}));
    if (!offer.empty()) {
        // desired stays 0 x 0 if measureSize does not set it, and it is printed whatever the
        // result code.
        gmpi::MpSize desired{0, 0};
        reportResult(face->measureSize(gmpi::MpSize{offer[0], offer[1]}, &desired));
        std::printf("size %d %d\n", desired.width, desired.height);
    }
    runGuiSteps(*module, steps);
    calls.printNew();
    reportResult(face->paintInto(canvas.deviceContext()));
    calls.printNew();
    // The last references go: the module is destroyed.
    face.reset();
    module.reset();
    calls.printNew();
    // Flushing before the PNG keeps a write through /dev/stdout after what was printed, and a
    // failing stdout ends the run before the file is touched.
    checkOutput(true);

    if (png) {
        try {
            canvas.writePng(pngPath);
        } catch (const FileNotWritten& e) {
            // FileNotWritten becomes a RunError (status 1) naming the file; everything printed
            // before is already out.
            throw RunError("cannot write " + quote(pngPath) + ": " + e.what());
        }
    }
    return 0;
}

} // namespace vxhost
