#include "canvas.h"
#include "drawing.h"
#include "gui_host.h"
#include "module_file.h"
#include "text.h"
#include "vxhost.h"

#include <cstdio>
#include <memory>

namespace vxhost {
namespace {

// Larger sides than this make no canvas.
constexpr int64_t largestSide = 16384;

std::vector<int32_t> parseIntList(const std::string& text, size_t count, const std::string& what)
{
    std::vector<int32_t> values;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        values.push_back(parseInt32(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), what));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (values.size() != count)
        throw UsageError(what + " takes " + std::to_string(count) + " integers separated by commas, not '" + text + "'");
    return values;
}

// Prints the GDI+ calls logged since the last time.
class CallLogPrinter {
public:
    CallLogPrinter() { clearGdiplusCallLog(); }
    void printNew()
    {
        const std::vector<std::string> log = gdiplusCallLog();
        for (; printed < log.size(); ++printed)
            std::printf("%s\n", log[printed].c_str());
    }

private:
    size_t printed = 0;
};

} // namespace

int runPaint(const std::vector<std::string>& args)
{
    const char* const usage = "usage: vxhost paint FILE ID --rect R0,R1,R2,R3 [--offer W,H] [STEP...] [--png OUT.png]";
    std::vector<std::string> positional;
    std::vector<GuiStep> steps;
    std::vector<int32_t> rect;
    std::vector<int32_t> offer;
    std::string pngPath;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--rect" || a == "--offer" || a == "--png";
        if (takesValue && i + 1 >= args.size())
            throw UsageError(a + " needs a value");
        if (a == "--rect")
            rect = parseIntList(args[++i], 4, "--rect");
        else if (a == "--offer")
            offer = parseIntList(args[++i], 2, "--offer");
        else if (a == "--png")
            pngPath = args[++i];
        else if (a.rfind("--", 0) == 0)
            throw UsageError("unknown option " + a);
        else if (positional.size() < 2)
            positional.push_back(a);
        else
            steps.push_back(parseGuiStep(a));
    }
    if (positional.size() != 2 || rect.empty())
        throw UsageError(usage);

    // The canvas has the drawing area's size: width r3 - r2, height r1 - r0.
    const int64_t width = int64_t{rect[3]} - rect[2];
    const int64_t height = int64_t{rect[1]} - rect[0];
    if (width > largestSide || height > largestSide)
        throw UsageError("drawing area " + std::to_string(width) + " x " + std::to_string(height) +
                         " is larger than a canvas can be (" + std::to_string(largestSide) + " a side)");

    std::unique_ptr<ModuleFile> file;
    try {
        file = std::make_unique<ModuleFile>(positional[0]);
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
    const std::u16string id = utf8ToUtf16(positional[1]);
    const int32_t subtype = file->subtypeOf(id);
    if (subtype != gmpi::MP_SUB_TYPE_GUI && subtype != gmpi::MP_SUB_TYPE_GUI2)
        throw UsageError("no GUI-side module '" + positional[1] + "' in " + positional[0]);

    Canvas canvas(width > 0 && height > 0 ? static_cast<int32_t>(width) : 0,
        width > 0 && height > 0 ? static_cast<int32_t>(height) : 0);
    CallLogPrinter calls;
    auto module = std::make_unique<GuiModule>(*file, id);
    Ref<ISeGraphicsComposited> face = drawingFace(*module);
    if (!face)
        throw UsageError("module '" + positional[1] + "' does not draw");
    prepareGuiSteps(*module, steps);

    reportResult(module->startUp());
    calls.printNew();
    reportResult(face->placeIn(gmpi::MpRect{rect[0], rect[1], rect[2], rect[3]}));
    if (!offer.empty()) {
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
    std::fflush(stdout);

    if (!pngPath.empty()) {
        if (canvas.width() <= 0 || canvas.height() <= 0)
            std::fprintf(stderr, "vxhost: empty drawing area, no PNG written\n");
        else if (!canvas.writePng(pngPath))
            throw std::runtime_error("cannot write " + pngPath);
    }
    return 0;
}

} // namespace vxhost
