#include "canvas.h"
#include "system_message.h"
#include "whole_file.h"

#include "vx_gdiplus_standin.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <new>

namespace vxhost {
namespace {

// libpng reports an error here and then gives up by a long jump; the
// message is kept for vxhost's one line, and libpng prints nothing. The
// record lives in the caller of the function that calls setjmp, so it holds
// its value after the jump.
struct PngFailure {
    char message[256] = "";
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message != nullptr ? message : "PNG error");
    png_longjmp(png, 1);
}

// A warning stops nothing and is not printed.
void onPngWarning(png_structp, png_const_charp) {}

// A sink that fails keeps its own reason.
void writeBytes(png_structp png, png_bytep data, size_t size)
{
    if (!static_cast<ByteSink*>(png_get_io_ptr(png))->put(data, size))
        png_error(png, "the file could not be written");
}

void flushNothing(png_structp) {}

// Rows of 8-bit R, G, B, A into the sink through row, a buffer of one row;
// false when libpng gave up. Nothing here is read after the jump back.
bool writeImage(png_structp png, png_infop info, ByteSink& sink, const uint32_t* source, int32_t w, int32_t h,
    png_byte* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &sink, writeBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t argb = source[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            png_byte* out = &row[static_cast<size_t>(x) * 4];
            out[0] = static_cast<png_byte>(argb >> 16);
            out[1] = static_cast<png_byte>(argb >> 8);
            out[2] = static_cast<png_byte>(argb);
            out[3] = static_cast<png_byte>(argb >> 24);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

// The PNG of the pixels into the sink; answers libpng's message, or nothing.
std::string encode(ByteSink& sink, const uint32_t* source, int32_t w, int32_t h)
{
    std::vector<png_byte> row;
    try {
        row.resize(static_cast<size_t>(w) * 4);
    } catch (const std::bad_alloc&) {
        return errnoMessage(ENOMEM);
    }
    PngFailure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && writeImage(png, info, sink, source, w, h, row.data());
    png_destroy_write_struct(&png, &info);
    if (written)
        return {};
    return failure.message[0] != '\0' ? failure.message : errnoMessage(ENOMEM);
}

} // namespace

Canvas::Canvas(int32_t width, int32_t height)
{
    hdc = VxGdipCreateCanvas(width, height);
    if (hdc == nullptr)
        throw DrawingUnavailable("no memory for a canvas of " + std::to_string(width) + " x " + std::to_string(height));
}

Canvas::~Canvas()
{
    VxGdipDeleteCanvas(static_cast<HDC>(hdc));
}

int32_t Canvas::width() const
{
    return VxGdipCanvasWidth(static_cast<HDC>(hdc));
}

int32_t Canvas::height() const
{
    return VxGdipCanvasHeight(static_cast<HDC>(hdc));
}

const uint32_t* Canvas::pixels() const
{
    return VxGdipCanvasPixels(static_cast<HDC>(hdc));
}

uint32_t Canvas::pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        throw std::out_of_range("no pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") on the canvas");
    return pixels()[static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)];
}

void Canvas::writePng(const std::string& path) const
{
    const int32_t w = width();
    const int32_t h = height();
    if (w <= 0 || h <= 0)
        throw FileNotWritten("the canvas is empty");
    writeFileWhole(path, [&](ByteSink& sink) { return encode(sink, pixels(), w, h); });
}

bool readPng(const std::string& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int32_t>(image.width);
    picture.height = static_cast<int32_t>(image.height);
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const png_byte* p = &bytes[i * 4];
        picture.pixels[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    return true;
}

std::vector<std::string> gdiplusCallLog()
{
    std::vector<std::string> log;
    const int32_t n = VxGdipLogCount();
    for (int32_t i = 0; i < n; ++i)
        log.emplace_back(VxGdipLogLine(i));
    return log;
}

void clearGdiplusCallLog()
{
    VxGdipClearLog();
}

int32_t liveGdiplusObjects()
{
    return VxGdipLiveObjects();
}

int32_t liveGdiplusStartups()
{
    return VxGdipLiveTokens();
}

void setGdiplusFailure(const std::string& function, int32_t status)
{
    VxGdipSetFailure(function.c_str(), status);
}

void clearGdiplusFailures()
{
    VxGdipClearFailures();
}

} // namespace vxhost
