// GDI+ for Linux: the flat functions the drawing modules call, drawing into
// pixel canvases that a test host makes, and logging every call with its
// arguments. Fills are exact (solid, and the hatches as GDI+ draws them:
// an 8 by 8 tile anchored at the device origin); text goes through
// FreeType with a system sans-serif font standing in for "Arial".
#include "vx_gdiplus_standin.h"
#include "vx_utf.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>


using namespace Gdiplus;

namespace {

// ---- Objects behind the handles ---------------------------------------------

struct Canvas {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

struct Graphics {
    Canvas* canvas = nullptr; // null once the canvas is gone
    int32_t textHint = TextRenderingHintSystemDefault;
};

struct Brush {
    bool hatch = false;
    int32_t style = 0;
    ARGB fore = 0; // the solid colour of a solid brush
    ARGB back = 0;
};

// The four files of a font family: regular, bold, italic, bold italic.
struct FontFiles {
    const char* files[4];
};

// Liberation Sans has Arial's metrics; DejaVu Sans when it is missing.
const FontFiles arialStandIns[] = {
    {{"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf"}},
    {{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"}},
    {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"}},
};

struct Family {
    const FontFiles* files = nullptr;
};

struct Font {
    FT_Face face = nullptr;
    double emPixels = 0.0;
    int32_t style = 0;
};

// ---- Library state --------------------------------------------------------------

struct State {
    std::recursive_mutex mutex;
    std::vector<std::string> log;
    std::map<std::string, int32_t> failures;

    std::set<Canvas*> canvases;
    std::set<Graphics*> graphics;
    std::set<Brush*> brushes;
    std::set<Family*> families;
    std::set<Font*> fonts;
    std::set<ULONG_PTR> tokens;
    ULONG_PTR nextToken = 1;

    // Handle names for the log, per kind of object.
    std::unordered_map<const void*, std::string> names;
    std::map<std::string, int32_t> counters;

    FT_Library freetype = nullptr;
};

State& state()
{
    static State s;
    return s;
}

const char* statusName(int32_t status)
{
    static const char* const names[] = {"Ok", "GenericError", "InvalidParameter", "OutOfMemory", "ObjectBusy",
        "InsufficientBuffer", "NotImplemented", "Win32Error", "WrongState", "Aborted", "FileNotFound",
        "ValueOverflow", "AccessDenied", "UnknownImageFormat", "FontFamilyNotFound", "FontStyleNotFound",
        "NotTrueTypeFont", "UnsupportedGdiplusVersion", "GdiplusNotInitialized", "PropertyNotFound",
        "PropertyNotSupported"};
    if (status >= 0 && status < static_cast<int32_t>(sizeof names / sizeof names[0]))
        return names[status];
    return "UnknownStatus";
}

std::string format(const char* fmt, ...)
{
    char buffer[160];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

void nameObject(const void* object, const char* kind)
{
    State& s = state();
    s.names[object] = kind + std::to_string(++s.counters[kind]);
}

std::string nameOf(const void* object)
{
    if (object == nullptr)
        return "null";
    auto it = state().names.find(object);
    return it != state().names.end() ? it->second : format("%p", object);
}

std::string colour(ARGB argb)
{
    return format("0x%08X", static_cast<unsigned>(argb));
}

std::string real(double value)
{
    return format("%.9g", value);
}

// UTF-16 to code points for drawing; an unpaired surrogate draws as U+FFFD.
std::u32string codePoints(const char16_t* text, size_t length)
{
    std::u32string out;
    for (size_t i = 0; i < length;) {
        const char32_t cp = vxutf::nextCodePoint(text, length, i);
        out.push_back(vxutf::isSurrogate(cp) ? 0xFFFD : cp);
    }
    return out;
}

// One log line: the function, its arguments, and the status unless Ok.
class Call {
public:
    explicit Call(const char* function) : line(function) {}
    Call& arg(const std::string& text)
    {
        line += ' ';
        line += text;
        return *this;
    }
    GpStatus done(GpStatus status)
    {
        if (status != Ok) {
            line += " -> ";
            line += statusName(status);
        }
        state().log.push_back(line);
        return status;
    }
    void done() { state().log.push_back(line); }

private:
    std::string line;
};

// The status a function was told to fail with, or Ok.
GpStatus injectedFailure(const char* function)
{
    auto it = state().failures.find(function);
    return it != state().failures.end() ? static_cast<GpStatus>(it->second) : Ok;
}

// Failure on demand first, then GDI+ must have been started.
GpStatus precondition(const char* function)
{
    const GpStatus injected = injectedFailure(function);
    if (injected != Ok)
        return injected;
    return state().tokens.empty() ? GdiplusNotInitialized : Ok;
}

template <typename T>
T* live(const std::set<T*>& objects, const void* handle)
{
    auto* object = static_cast<T*>(const_cast<void*>(handle));
    return objects.count(object) != 0 ? object : nullptr;
}

template <typename T>
void forget(std::set<T*>& objects, T* object)
{
    objects.erase(object);
    state().names.erase(object);
    delete object;
}

// ---- Pixels -------------------------------------------------------------------

// Source-over of a colour whose alpha is scaled by coverage (0..255), on
// straight (not premultiplied) ARGB, rounded to nearest.
void blend(uint32_t& dst, ARGB src, uint32_t coverage)
{
    const uint32_t a = ((src >> 24) * coverage + 127) / 255;
    if (a == 0)
        return;
    if (a == 255) {
        dst = src | 0xFF000000u;
        return;
    }
    const uint32_t da = dst >> 24;
    const uint32_t outScaled = a * 255 + da * (255 - a); // alpha times 255
    uint32_t out = ((outScaled + 127) / 255) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t sc = (src >> shift) & 0xFF;
        const uint32_t dc = (dst >> shift) & 0xFF;
        const uint32_t c = (sc * a * 255 + dc * da * (255 - a) + outScaled / 2) / outScaled;
        out |= c << shift;
    }
    dst = out;
}

// The brush's colour at a device pixel: hatch lines on every eighth row
// and column, counted from the device origin.
ARGB brushColourAt(const Brush& brush, int32_t x, int32_t y)
{
    if (!brush.hatch)
        return brush.fore;
    const bool row = y % 8 == 0;
    const bool column = x % 8 == 0;
    bool fore = false;
    switch (brush.style) {
    case HatchStyleHorizontal:
        fore = row;
        break;
    case HatchStyleVertical:
        fore = column;
        break;
    default: // HatchStyleCross
        fore = row || column;
        break;
    }
    return fore ? brush.fore : brush.back;
}

void fillRectangle(Canvas& canvas, const Brush& brush, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + width, canvas.width);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + height, canvas.height);
    for (int64_t py = y0; py < y1; ++py)
        for (int64_t px = x0; px < x1; ++px)
            blend(canvas.pixels[static_cast<size_t>(py * canvas.width + px)],
                brushColourAt(brush, static_cast<int32_t>(px), static_cast<int32_t>(py)), 255);
}

// ---- Text ---------------------------------------------------------------------

const FontFiles* installedArial()
{
    for (const FontFiles& candidate : arialStandIns) {
        if (FILE* f = std::fopen(candidate.files[0], "rb")) {
            std::fclose(f);
            return &candidate;
        }
    }
    return nullptr;
}

bool sameNameIgnoringCase(const char16_t* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b) {
        char16_t x = *a;
        char y = *b;
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != static_cast<unsigned char>(y))
            return false;
    }
    return *a == 0 && *b == 0;
}

struct TextTarget {
    Canvas* canvas;
    const Brush* brush;
    bool antialias;
};

void paintSpans(int y, int count, const FT_Span* spans, void* user)
{
    const TextTarget& target = *static_cast<const TextTarget*>(user);
    Canvas& canvas = *target.canvas;
    if (y < 0 || y >= canvas.height)
        return;
    for (int i = 0; i < count; ++i) {
        uint32_t coverage = spans[i].coverage;
        if (!target.antialias)
            coverage = coverage >= 128 ? 255 : 0;
        if (coverage == 0)
            continue;
        const int x0 = std::max(0, static_cast<int>(spans[i].x));
        const int x1 = std::min(canvas.width, static_cast<int>(spans[i].x) + static_cast<int>(spans[i].len));
        for (int x = x0; x < x1; ++x)
            blend(canvas.pixels[static_cast<size_t>(y) * canvas.width + x], brushColourAt(*target.brush, x, y),
                coverage);
    }
}

// Sets the pixels of a glyph rendered by FreeType's monochrome rasteriser
// whose top left pixel is (left, top) on the canvas.
void paintBits(Canvas& canvas, const Brush& brush, const FT_Bitmap& bits, int32_t left, int32_t top)
{
    for (unsigned row = 0; row < bits.rows; ++row) {
        const int64_t y = int64_t{top} + row;
        if (y < 0 || y >= canvas.height)
            continue;
        const unsigned char* line = bits.buffer + static_cast<ptrdiff_t>(row) * bits.pitch;
        for (unsigned column = 0; column < bits.width; ++column) {
            const int64_t x = int64_t{left} + column;
            if ((line[column >> 3] & (0x80 >> (column & 7))) == 0 || x < 0 || x >= canvas.width)
                continue;
            blend(canvas.pixels[static_cast<size_t>(y * canvas.width + x)],
                brushColourAt(brush, static_cast<int32_t>(x), static_cast<int32_t>(y)), 255);
        }
    }
}

// Renders a glyph outline hinted for a monochrome target, its origin on a
// whole pixel, with FreeType's monochrome rasteriser, whose dropout control
// keeps strokes thinner than a pixel (a glyph it leaves empty is given one
// pixel, below). The rasteriser's dropout decisions depend on the bitmap it
// fills, so the glyph's whole box (with a pixel to spare) is rendered and
// the canvas cuts the result: a glyph looks the same wherever it lies. Only
// a glyph too large for that is rendered just where it meets the canvas.
void drawGridFittedGlyph(Canvas& canvas, const Brush& brush, FT_Outline& outline, FT_Pos penX, FT_Pos baseline,
    std::vector<unsigned char>& buffer)
{
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    // Canvas pixels: x to the right of the pen, y down from the baseline.
    int64_t left = ((penX + box.xMin) >> 6) - 1;
    int64_t right = ((penX + box.xMax + 63) >> 6) + 1;
    int64_t top = ((baseline - box.yMax) >> 6) - 1;
    int64_t bottom = ((baseline - box.yMin + 63) >> 6) + 1;
    if (right <= 0 || left >= canvas.width || bottom <= 0 || top >= canvas.height)
        return;
    const int64_t wholeGlyphLimit = 4096; // pixels a side: two megabytes of bits
    const bool whole = right - left <= wholeGlyphLimit && bottom - top <= wholeGlyphLimit;
    if (!whole) {
        left = std::max<int64_t>(left, -1);
        right = std::min<int64_t>(right, int64_t{canvas.width} + 1);
        top = std::max<int64_t>(top, -1);
        bottom = std::min<int64_t>(bottom, int64_t{canvas.height} + 1);
    }
    FT_Bitmap bits{};
    bits.width = static_cast<unsigned>(right - left);
    bits.rows = static_cast<unsigned>(bottom - top);
    bits.pitch = static_cast<int>((bits.width + 31) / 32 * 4);
    bits.pixel_mode = FT_PIXEL_MODE_MONO;
    bits.num_grays = 2;
    try {
        buffer.assign(static_cast<size_t>(bits.pitch) * bits.rows, 0);
    } catch (const std::bad_alloc&) {
        return; // no memory for the glyph: it is not drawn
    }
    bits.buffer = buffer.data();
    // The bitmap's bottom left corner at the outline's origin (y up).
    FT_Outline_Translate(&outline, penX - left * 64, (bottom * 64) - baseline);
    if (FT_Outline_Get_Bitmap(state().freetype, &outline, &bits) != 0)
        return;
    if (!whole || std::any_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b != 0; })) {
        paintBits(canvas, brush, bits, static_cast<int32_t>(left), static_cast<int32_t>(top));
        return;
    }
    // Nothing left of a glyph that lies between pixel centres, as a point
    // does at the smallest sizes: its pixel of highest coverage (the first
    // in rows from the top) stands for it, so no glyph with ink is lost. A
    // glyph rendered only where it meets the canvas is not small, and keeps
    // what the rasteriser gives.
    FT_Bitmap grey{};
    grey.width = bits.width;
    grey.rows = bits.rows;
    grey.pitch = static_cast<int>(grey.width);
    grey.pixel_mode = FT_PIXEL_MODE_GRAY;
    grey.num_grays = 256;
    try {
        buffer.assign(static_cast<size_t>(grey.pitch) * grey.rows, 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    grey.buffer = buffer.data();
    if (FT_Outline_Get_Bitmap(state().freetype, &outline, &grey) != 0)
        return;
    const auto highest = std::max_element(buffer.begin(), buffer.end());
    if (*highest == 0)
        return; // an outline without ink
    const int64_t at = highest - buffer.begin();
    // The box meets the canvas, so its pixels lie within int32_t.
    fillRectangle(canvas, brush, static_cast<int32_t>(left + at % grey.pitch), static_cast<int32_t>(top + at / grey.pitch), 1, 1);
}

// Draws one line of text with the top of its line box at (x, y); GDI+'s
// leading padding of a sixth of the em comes before the first glyph.
// Antialiased text is placed at fractional pixels. Text without
// antialiasing is grid-fitted as GDI+ draws it: pen and baseline on whole
// pixels, outlines hinted for a monochrome target and rendered by the
// monochrome rasteriser, and advances of whole pixels.
void drawText(Canvas& canvas, const Graphics& graphics, const Font& font, const Brush& brush,
    const std::u32string& text, double x, double y)
{
    // Far outside any canvas, or beyond what FreeType can scale: nothing
    // to see.
    const double limit = 1 << 20;
    if (!(std::fabs(x) < limit && std::fabs(y) < limit) || font.emPixels > 32767.0)
        return;
    const FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::lround(font.emPixels * 64.0));
    if (size < 1 || FT_Set_Char_Size(font.face, 0, size, 72, 72) != 0)
        return;
    const double scale = font.emPixels / font.face->units_per_EM;
    double ascent = font.face->ascender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(font.face, FT_SFNT_OS2)))
        ascent = os2->usWinAscent;
    const bool antialias = graphics.textHint == TextRenderingHintAntiAlias ||
                           graphics.textHint == TextRenderingHintAntiAliasGridFit ||
                           graphics.textHint == TextRenderingHintClearTypeGridFit;
    FT_Pos baseline = std::lround((y + ascent * scale) * 64.0);
    FT_Pos start = std::lround((x + font.emPixels / 6.0) * 64.0);
    if (!antialias) {
        baseline = static_cast<FT_Pos>(std::floor(y + ascent * scale + 0.5)) * 64;
        start = static_cast<FT_Pos>(std::floor(x + font.emPixels / 6.0 + 0.5)) * 64;
    }
    FT_Pos pen = start;
    TextTarget target{&canvas, &brush, antialias};
    const FT_Int32 loadFlags = FT_LOAD_NO_BITMAP | (antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    std::vector<unsigned char> bits;
    for (char32_t cp : text) {
        if (pen > (int64_t{canvas.width} + 1) * 64 + size * 4)
            break;
        if (FT_Load_Glyph(font.face, FT_Get_Char_Index(font.face, cp), loadFlags) != 0)
            continue;
        FT_GlyphSlot slot = font.face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && !antialias) {
            drawGridFittedGlyph(canvas, brush, slot->outline, pen, baseline, bits);
        } else if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Matrix flip = {0x10000, 0, 0, -0x10000};
            FT_Outline_Transform(&slot->outline, &flip);
            FT_Outline_Translate(&slot->outline, pen, baseline);
            FT_Raster_Params params{};
            params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
            params.gray_spans = paintSpans;
            params.user = &target;
            params.clip_box = {0, 0, canvas.width, canvas.height};
            FT_Outline_Render(state().freetype, &slot->outline, &params);
        }
        pen += antialias ? slot->advance.x : (slot->advance.x + 32) & -64;
    }
    if ((font.style & FontStyleUnderline) != 0 && pen > start) {
        // Without antialiasing the line keeps its distance to the rounded
        // baseline.
        const double position = antialias ? y + (ascent - font.face->underline_position) * scale
                                          : baseline / 64.0 - font.face->underline_position * scale;
        const int32_t thickness = std::max(1, static_cast<int32_t>(std::lround(font.face->underline_thickness * scale)));
        const int32_t top = static_cast<int32_t>(std::lround(position - thickness / 2.0));
        const int32_t left = static_cast<int32_t>((start + 32) >> 6);
        const int32_t right = static_cast<int32_t>((pen + 32) >> 6);
        fillRectangle(canvas, brush, left, top, right - left, thickness);
    }
}

} // namespace

// ---- Start-up -------------------------------------------------------------------

GpStatus Gdiplus::GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
    GdiplusStartupOutput* output)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    GpStatus status = injectedFailure("GdiplusStartup");
    if (status == Ok) {
        if (token == nullptr || input == nullptr)
            status = InvalidParameter;
        else if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3)
            status = UnsupportedGdiplusVersion;
        else if (input->SuppressBackgroundThread && output == nullptr)
            status = InvalidParameter;
    }
    std::string tokenText = token == nullptr ? "null" : "none";
    if (status == Ok) {
        *token = s.nextToken++;
        s.tokens.insert(*token);
        tokenText = format("token%lu", static_cast<unsigned long>(*token));
        if (output != nullptr)
            *output = GdiplusStartupOutput();
    }
    std::string inputText = "null";
    if (input != nullptr)
        inputText = format("{%u, %s, %d, %d}", static_cast<unsigned>(input->GdiplusVersion),
            input->DebugEventCallback != nullptr ? "callback" : "null", static_cast<int>(input->SuppressBackgroundThread),
            static_cast<int>(input->SuppressExternalCodecs));
    return Call("GdiplusStartup").arg(tokenText).arg(inputText).arg(output != nullptr ? "output" : "null").done(status);
}

void Gdiplus::GdiplusShutdown(ULONG_PTR token)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const bool known = s.tokens.erase(token) != 0;
    Call("GdiplusShutdown")
        .arg(known ? format("token%lu", static_cast<unsigned long>(token)) : std::to_string(token))
        .done();
}

// ---- Memory -------------------------------------------------------------------

void* Gdiplus::DllExports::GdipAlloc(size_t size)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    void* memory = std::malloc(size == 0 ? 1 : size);
    Call("GdipAlloc").arg(std::to_string(size)).done(memory != nullptr ? Ok : OutOfMemory);
    return memory;
}

void Gdiplus::DllExports::GdipFree(void* ptr)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Call("GdipFree").arg(ptr != nullptr ? "memory" : "null").done();
    std::free(ptr);
}

// ---- Graphics -------------------------------------------------------------------

GpStatus Gdiplus::DllExports::GdipCreateFromHDC(HDC hdc, GpGraphics** graphics)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    GpStatus status = precondition("GdipCreateFromHDC");
    Canvas* canvas = live(s.canvases, hdc);
    if (status == Ok && graphics == nullptr)
        status = InvalidParameter;
    else if (status == Ok && canvas == nullptr)
        status = OutOfMemory; // what GDI+ answers for a device context it cannot use
    Graphics* made = nullptr;
    if (status == Ok) {
        made = new (std::nothrow) Graphics{canvas, TextRenderingHintSystemDefault};
        if (made == nullptr) {
            status = OutOfMemory;
        } else {
            s.graphics.insert(made);
            nameObject(made, "graphics");
        }
    }
    if (graphics != nullptr)
        *graphics = reinterpret_cast<GpGraphics*>(made);
    return Call("GdipCreateFromHDC").arg(nameOf(hdc)).arg(graphics == nullptr ? "null" : nameOf(made)).done(status);
}

GpStatus Gdiplus::DllExports::GdipDeleteGraphics(GpGraphics* graphics)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Call call("GdipDeleteGraphics");
    call.arg(nameOf(graphics));
    GpStatus status = precondition("GdipDeleteGraphics");
    Graphics* object = live(s.graphics, graphics);
    if (status == Ok && object == nullptr)
        status = InvalidParameter;
    if (status == Ok)
        forget(s.graphics, object);
    return call.done(status);
}

GpStatus Gdiplus::DllExports::GdipFlush(GpGraphics* graphics, GpFlushIntention intention)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    GpStatus status = precondition("GdipFlush");
    if (status == Ok && live(s.graphics, graphics) == nullptr)
        status = InvalidParameter;
    // Drawing reaches the canvas at once: nothing is pending.
    return Call("GdipFlush").arg(nameOf(graphics)).arg(std::to_string(intention)).done(status);
}

GpStatus Gdiplus::DllExports::GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint mode)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    GpStatus status = precondition("GdipSetTextRenderingHint");
    Graphics* object = live(s.graphics, graphics);
    if (status == Ok && (object == nullptr || mode < TextRenderingHintSystemDefault || mode > TextRenderingHintClearTypeGridFit))
        status = InvalidParameter;
    if (status == Ok)
        object->textHint = mode;
    return Call("GdipSetTextRenderingHint").arg(nameOf(graphics)).arg(std::to_string(mode)).done(status);
}

// ---- Brushes and fills ------------------------------------------------------------

namespace {

GpStatus makeBrush(const Brush& prototype, Brush** made)
{
    *made = new (std::nothrow) Brush(prototype);
    if (*made == nullptr)
        return OutOfMemory;
    state().brushes.insert(*made);
    nameObject(*made, "brush");
    return Ok;
}

} // namespace

GpStatus Gdiplus::DllExports::GdipCreateSolidFill(ARGB color, GpSolidFill** brush)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    GpStatus status = precondition("GdipCreateSolidFill");
    if (status == Ok && brush == nullptr)
        status = InvalidParameter;
    Brush* made = nullptr;
    if (status == Ok)
        status = makeBrush(Brush{false, 0, color, color}, &made);
    if (brush != nullptr)
        *brush = reinterpret_cast<GpSolidFill*>(made);
    return Call("GdipCreateSolidFill").arg(colour(color)).arg(brush == nullptr ? "null" : nameOf(made)).done(status);
}

GpStatus Gdiplus::DllExports::GdipCreateHatchBrush(GpHatchStyle hatchStyle, ARGB foreColor,
    ARGB backColor, GpHatch** brush)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    GpStatus status = precondition("GdipCreateHatchBrush");
    if (status == Ok && (brush == nullptr || hatchStyle < 0 || hatchStyle > HatchStyleMax))
        status = InvalidParameter;
    else if (status == Ok && hatchStyle != HatchStyleHorizontal && hatchStyle != HatchStyleVertical &&
             hatchStyle != HatchStyleCross)
        status = NotImplemented; // the stand-in draws these three hatches only
    Brush* made = nullptr;
    if (status == Ok)
        status = makeBrush(Brush{true, hatchStyle, foreColor, backColor}, &made);
    if (brush != nullptr)
        *brush = reinterpret_cast<GpHatch*>(made);
    return Call("GdipCreateHatchBrush")
        .arg(std::to_string(hatchStyle))
        .arg(colour(foreColor))
        .arg(colour(backColor))
        .arg(brush == nullptr ? "null" : nameOf(made))
        .done(status);
}

GpStatus Gdiplus::DllExports::GdipDeleteBrush(GpBrush* brush)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Call call("GdipDeleteBrush");
    call.arg(nameOf(brush));
    GpStatus status = precondition("GdipDeleteBrush");
    Brush* object = live(s.brushes, brush);
    if (status == Ok && object == nullptr)
        status = InvalidParameter;
    if (status == Ok)
        forget(s.brushes, object);
    return call.done(status);
}

GpStatus Gdiplus::DllExports::GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y,
    INT width, INT height)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    GpStatus status = precondition("GdipFillRectangleI");
    Graphics* g = live(s.graphics, graphics);
    Brush* b = live(s.brushes, brush);
    if (status == Ok && (g == nullptr || b == nullptr))
        status = InvalidParameter;
    if (status == Ok && g->canvas != nullptr)
        fillRectangle(*g->canvas, *b, x, y, width, height);
    return Call("GdipFillRectangleI")
        .arg(nameOf(graphics))
        .arg(nameOf(brush))
        .arg(std::to_string(x))
        .arg(std::to_string(y))
        .arg(std::to_string(width))
        .arg(std::to_string(height))
        .done(status);
}

// ---- Fonts and text ---------------------------------------------------------------

GpStatus Gdiplus::DllExports::GdipCreateFontFamilyFromName(const WCHAR* name,
    GpFontCollection* fontCollection, GpFontFamily** fontFamily)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    GpStatus status = precondition("GdipCreateFontFamilyFromName");
    const FontFiles* files = nullptr;
    if (status == Ok && (name == nullptr || fontFamily == nullptr))
        status = InvalidParameter;
    else if (status == Ok && fontCollection != nullptr)
        status = NotImplemented; // only the installed fonts
    else if (status == Ok && (!sameNameIgnoringCase(name, "Arial") || (files = installedArial()) == nullptr))
        status = FontFamilyNotFound;
    Family* made = nullptr;
    if (status == Ok) {
        made = new (std::nothrow) Family{files};
        if (made == nullptr) {
            status = OutOfMemory;
        } else {
            s.families.insert(made);
            nameObject(made, "family");
        }
    }
    if (fontFamily != nullptr)
        *fontFamily = reinterpret_cast<GpFontFamily*>(made);
    size_t length = 0;
    if (name != nullptr)
        while (name[length] != 0)
            ++length;
    return Call("GdipCreateFontFamilyFromName")
        .arg(name != nullptr ? vxutf::quoted(name, length) : "null")
        .arg(fontCollection != nullptr ? "collection" : "null")
        .arg(fontFamily == nullptr ? "null" : nameOf(made))
        .done(status);
}

GpStatus Gdiplus::DllExports::GdipDeleteFontFamily(GpFontFamily* fontFamily)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Call call("GdipDeleteFontFamily");
    call.arg(nameOf(fontFamily));
    GpStatus status = precondition("GdipDeleteFontFamily");
    Family* object = live(s.families, fontFamily);
    if (status == Ok && object == nullptr)
        status = InvalidParameter;
    if (status == Ok)
        forget(s.families, object);
    return call.done(status);
}

GpStatus Gdiplus::DllExports::GdipCreateFont(const GpFontFamily* fontFamily, REAL emSize, INT style,
    Unit unit, GpFont** font)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Pixels per unit at 96 dots per inch.
    static const double pixelsPerUnit[] = {1.0, 0.0, 1.0, 96.0 / 72.0, 96.0, 96.0 / 300.0, 96.0 / 25.4};
    GpStatus status = precondition("GdipCreateFont");
    Family* family = live(s.families, fontFamily);
    if (status == Ok && (family == nullptr || font == nullptr || !(emSize > 0.0f) || unit < UnitWorld ||
                            unit > UnitMillimeter || unit == UnitDisplay))
        status = InvalidParameter;
    Font* made = nullptr;
    if (status == Ok && s.freetype == nullptr && FT_Init_FreeType(&s.freetype) != 0) {
        s.freetype = nullptr;
        status = GenericError;
    }
    if (status == Ok) {
        FT_Face face = nullptr;
        if (FT_New_Face(s.freetype, family->files->files[style & FontStyleBoldItalic], 0, &face) != 0 &&
            FT_New_Face(s.freetype, family->files->files[0], 0, &face) != 0)
            status = FontStyleNotFound;
        else if ((made = new (std::nothrow) Font{face, emSize * pixelsPerUnit[unit], style}) == nullptr) {
            FT_Done_Face(face);
            status = OutOfMemory;
        } else {
            s.fonts.insert(made);
            nameObject(made, "font");
        }
    }
    if (font != nullptr)
        *font = reinterpret_cast<GpFont*>(made);
    return Call("GdipCreateFont")
        .arg(nameOf(fontFamily))
        .arg(real(emSize))
        .arg(std::to_string(style))
        .arg(std::to_string(unit))
        .arg(font == nullptr ? "null" : nameOf(made))
        .done(status);
}

GpStatus Gdiplus::DllExports::GdipDeleteFont(GpFont* font)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Call call("GdipDeleteFont");
    call.arg(nameOf(font));
    GpStatus status = precondition("GdipDeleteFont");
    Font* object = live(s.fonts, font);
    if (status == Ok && object == nullptr)
        status = InvalidParameter;
    if (status == Ok) {
        FT_Done_Face(object->face);
        forget(s.fonts, object);
    }
    return call.done(status);
}

GpStatus Gdiplus::DllExports::GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length,
    const GpFont* font, const RectF* layoutRect, const GpStringFormat* stringFormat, const GpBrush* brush)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    GpStatus status = precondition("GdipDrawString");
    Graphics* g = live(s.graphics, graphics);
    Font* f = live(s.fonts, font);
    Brush* b = live(s.brushes, brush);
    if (status == Ok && (g == nullptr || string == nullptr || f == nullptr || layoutRect == nullptr || b == nullptr ||
                            length < -1))
        status = InvalidParameter;
    else if (status == Ok && stringFormat != nullptr)
        status = NotImplemented; // the generic default layout only
    size_t units = length >= 0 ? static_cast<size_t>(length) : 0;
    if (string != nullptr && length == -1)
        while (string[units] != 0)
            ++units;
    // A layout rectangle of zero width and height does not bound the text.
    if (status == Ok && g->canvas != nullptr && units > 0)
        drawText(*g->canvas, *g, *f, *b, codePoints(string, units), layoutRect->X, layoutRect->Y);
    std::string rect = "null";
    if (layoutRect != nullptr)
        rect = "{" + real(layoutRect->X) + ", " + real(layoutRect->Y) + ", " + real(layoutRect->Width) + ", " +
               real(layoutRect->Height) + "}";
    return Call("GdipDrawString")
        .arg(nameOf(graphics))
        .arg(string != nullptr ? vxutf::quoted(string, units) : "null")
        .arg(std::to_string(length))
        .arg(nameOf(font))
        .arg(rect)
        .arg(stringFormat != nullptr ? "format" : "null")
        .arg(nameOf(brush))
        .done(status);
}

// ---- The test host's side ---------------------------------------------------------

HDC VxGdipCreateCanvas(int32_t width, int32_t height)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto* canvas = new (std::nothrow) Canvas;
    if (canvas == nullptr)
        return nullptr;
    if (width > 0 && height > 0) {
        try {
            canvas->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
        } catch (const std::bad_alloc&) {
            delete canvas;
            return nullptr;
        }
        canvas->width = width;
        canvas->height = height;
    }
    s.canvases.insert(canvas);
    nameObject(canvas, "hdc");
    return reinterpret_cast<HDC>(canvas);
}

void VxGdipDeleteCanvas(HDC hdc)
{
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Canvas* canvas = live(s.canvases, hdc);
    if (canvas == nullptr)
        return;
    for (Graphics* g : s.graphics)
        if (g->canvas == canvas)
            g->canvas = nullptr;
    forget(s.canvases, canvas);
}

int32_t VxGdipCanvasWidth(HDC hdc)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    Canvas* canvas = live(state().canvases, hdc);
    return canvas != nullptr ? canvas->width : 0;
}

int32_t VxGdipCanvasHeight(HDC hdc)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    Canvas* canvas = live(state().canvases, hdc);
    return canvas != nullptr ? canvas->height : 0;
}

uint32_t* VxGdipCanvasPixels(HDC hdc)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    Canvas* canvas = live(state().canvases, hdc);
    return canvas != nullptr && !canvas->pixels.empty() ? canvas->pixels.data() : nullptr;
}

int32_t VxGdipLogCount()
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return static_cast<int32_t>(state().log.size());
}

const char* VxGdipLogLine(int32_t n)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    if (n < 0 || static_cast<size_t>(n) >= state().log.size())
        return nullptr;
    return state().log[static_cast<size_t>(n)].c_str();
}

void VxGdipClearLog()
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().log.clear();
    state().counters.clear();
}

int32_t VxGdipLiveObjects()
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    const State& s = state();
    return static_cast<int32_t>(s.graphics.size() + s.brushes.size() + s.families.size() + s.fonts.size());
}

int32_t VxGdipLiveTokens()
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return static_cast<int32_t>(state().tokens.size());
}

void VxGdipSetFailure(const char* function, int32_t status)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    if (function == nullptr)
        return;
    if (status == Ok)
        state().failures.erase(function);
    else
        state().failures[function] = status;
}

void VxGdipClearFailures()
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().failures.clear();
}
