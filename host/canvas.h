// A device context for drawing modules to paint into, backed by a canvas
// of 32-bit ARGB pixels, and what the host can learn of GDI+ around it:
// the log of every GDI+ call, the GDI+ objects still alive, failures on
// demand. On Linux this is the GDI+ stand-in (platform/); on Windows a
// memory device context with a DIB section, drawn into by the system's
// GDI+, whose calls are not logged (the log functions report nothing).
#pragma once

#include "whole_file.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vxhost {

struct DrawingUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Canvas {
public:
    // A canvas of width x height pixels, all 0x00000000; a side of 0 or
    // below gives an empty canvas. Throws DrawingUnavailable.
    Canvas(int32_t width, int32_t height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The handle a module's paintInto receives.
    void* deviceContext() const { return hdc; }
    int32_t width() const;
    int32_t height() const;
    // 0xAARRGGBB at (x, y); the canvas must hold that pixel.
    uint32_t pixel(int32_t x, int32_t y) const;
    const uint32_t* pixels() const;

    // Writes the canvas as a PNG with alpha, whole or not at all, by the
    // rule of writeFileWhole. Throws FileNotWritten when the canvas is
    // empty or the file cannot be written.
    void writePng(const std::string& path) const;

private:
    void* hdc = nullptr;
};

// A PNG file's pixels as 0xAARRGGBB, row by row; false when it cannot be
// read.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};
bool readPng(const std::string& path, Picture& picture);

// GDI+'s call log (one line per call, see platform/vx_gdiplus_standin.h).
std::vector<std::string> gdiplusCallLog();
void clearGdiplusCallLog();
// GDI+ objects made and not deleted; start-ups not shut down.
int32_t liveGdiplusObjects();
int32_t liveGdiplusStartups();
// Every later call of the GDI+ function fails with the status (0 clears).
void setGdiplusFailure(const std::string& function, int32_t status);
void clearGdiplusFailures();

} // namespace vxhost
