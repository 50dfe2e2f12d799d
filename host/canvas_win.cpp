// Drawing into a canvas is not available on Windows yet: the stand-in's
// canvas and call log exist on Linux only.
#include "canvas.h"

namespace vxhost {

namespace {
[[noreturn]] void unavailable()
{
    throw DrawingUnavailable("drawing into a canvas is not available on Windows");
}
} // namespace

Canvas::Canvas(int32_t, int32_t) { unavailable(); }
Canvas::~Canvas() = default;
int32_t Canvas::width() const { return 0; }
int32_t Canvas::height() const { return 0; }
const uint32_t* Canvas::pixels() const { return nullptr; }
uint32_t Canvas::pixel(int32_t, int32_t) const { unavailable(); }
bool Canvas::writePng(const std::string&) const { return false; }

bool readPng(const std::string&, Picture&) { return false; }
std::vector<std::string> gdiplusCallLog() { return {}; }
void clearGdiplusCallLog() {}
int32_t liveGdiplusObjects() { return 0; }
int32_t liveGdiplusStartups() { return 0; }
void setGdiplusFailure(const std::string&, int32_t) { unavailable(); }
void clearGdiplusFailures() {}

} // namespace vxhost
