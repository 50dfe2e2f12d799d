#include "canvas.h"

#include "vx_gdiplus_standin.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace vxhost {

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

bool Canvas::writePng(const std::string& path) const
{
    const int32_t w = width();
    const int32_t h = height();
    if (w <= 0 || h <= 0)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Rows as R, G, B, A bytes.
    std::vector<png_byte> row(static_cast<size_t>(w) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const uint32_t* source = pixels();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t argb = source[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            png_byte* out = &row[static_cast<size_t>(x) * 4];
            out[0] = static_cast<png_byte>(argb >> 16);
            out[1] = static_cast<png_byte>(argb >> 8);
            out[2] = static_cast<png_byte>(argb);
            out[3] = static_cast<png_byte>(argb >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file.get()) == 0;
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
