// On Windows a canvas is a memory device context with a top-down 32-bit DIB
// section selected, so the real GDI+ draws into pixels the host can read.
// GDI+'s own calls cannot be logged here: the log functions report nothing.
#include "canvas.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace vxhost {
namespace {

// The DIB section selected into the canvas's device context; false for an
// empty canvas, which keeps the context's stock bitmap.
bool dibOf(void* hdc, DIBSECTION& dib)
{
    HGDIOBJ bitmap = GetCurrentObject(static_cast<HDC>(hdc), OBJ_BITMAP);
    return bitmap != nullptr && GetObjectW(bitmap, sizeof dib, &dib) == sizeof dib;
}

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void appendChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data)
{
    putBigEndian(file, static_cast<uint32_t>(data.size()));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    putBigEndian(file, crc32(file.data() + start, file.size() - start));
}

// A PNG of 8-bit RGBA rows, the image data in stored (uncompressed)
// deflate blocks: no compression library is needed.
std::vector<uint8_t> encodePng(const uint32_t* argb, int32_t width, int32_t height)
{
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 4 + 1));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
            raw.push_back(static_cast<uint8_t>(p >> 24));
        }
    }
    std::vector<uint8_t> zlib{0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        zlib.push_back(at + n == raw.size() ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(n));
        zlib.push_back(static_cast<uint8_t>(n >> 8));
        zlib.push_back(static_cast<uint8_t>(~n));
        zlib.push_back(static_cast<uint8_t>(~n >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(zlib, (b << 16) | a);

    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter choice, no interlace
    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", zlib);
    appendChunk(file, "IEND", {});
    return file;
}

[[noreturn]] void unavailable()
{
    throw DrawingUnavailable("GDI+ failures cannot be arranged with the system's GDI+");
}

} // namespace

Canvas::Canvas(int32_t width, int32_t height)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        throw DrawingUnavailable("no memory device context");
    if (width > 0 && height > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top-down: row 0 first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr) {
            DeleteDC(dc);
            throw DrawingUnavailable("no memory for a canvas of " + std::to_string(width) + " x " + std::to_string(height));
        }
        // A new DIB section is all zeros: 0x00000000 pixels.
        SelectObject(dc, bitmap);
    }
    hdc = dc;
}

Canvas::~Canvas()
{
    HDC dc = static_cast<HDC>(hdc);
    DIBSECTION dib;
    const bool hasDib = dibOf(hdc, dib);
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    // The bitmap is freed once no device context holds it.
    DeleteDC(dc);
    if (hasDib)
        DeleteObject(bitmap);
}

int32_t Canvas::width() const
{
    DIBSECTION dib;
    return dibOf(hdc, dib) ? dib.dsBm.bmWidth : 0;
}

int32_t Canvas::height() const
{
    DIBSECTION dib;
    return dibOf(hdc, dib) ? std::abs(dib.dsBm.bmHeight) : 0;
}

// Rows top to bottom, each pixel as B, G, R, A bytes: 0xAARRGGBB.
const uint32_t* Canvas::pixels() const
{
    GdiFlush();
    DIBSECTION dib;
    return dibOf(hdc, dib) ? static_cast<const uint32_t*>(dib.dsBm.bmBits) : nullptr;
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
    const std::vector<uint8_t> png = encodePng(pixels(), w, h);
    writeFileWhole(path, [&](ByteSink& sink) {
        sink.put(png.data(), png.size());
        return std::string();
    });
}

std::vector<std::string> gdiplusCallLog() { return {}; }
void clearGdiplusCallLog() {}
int32_t liveGdiplusObjects() { return 0; }
int32_t liveGdiplusStartups() { return 0; }
void setGdiplusFailure(const std::string&, int32_t) { unavailable(); }
void clearGdiplusFailures() {}

} // namespace vxhost
