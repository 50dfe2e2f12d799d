// What the Linux GDI+ stand-in offers a test host beside the flat GDI+
// functions: device contexts backed by a pixel canvas, the log of every
// GDI+ call, the count of live GDI+ objects, and failures on demand.
#pragma once

#include "vx_gdiplus.h"

#include <cstdint>

extern "C" {

// A device context over a canvas of width x height 32-bit ARGB pixels
// (0xAARRGGBB, rows top to bottom), all 0x00000000 to begin with. A side
// of 0 or below makes an empty canvas. Null when memory cannot be had.
HDC VxGdipCreateCanvas(int32_t width, int32_t height);
void VxGdipDeleteCanvas(HDC canvas);
int32_t VxGdipCanvasWidth(HDC canvas);
int32_t VxGdipCanvasHeight(HDC canvas);
// The canvas's pixels, row by row; null for an empty canvas.
uint32_t* VxGdipCanvasPixels(HDC canvas);

// The call log: one line per GDI+ call, the function's name and then its
// arguments in order, separated by spaces; handles by name (hdc1,
// graphics2, brush3, family1, font1, token1, null), colours as 0xAARRGGBB,
// texts in double quotes, floats as %.9g, rectangles as {x, y, w, h}; a
// status other than Ok follows as "-> Name". Clearing the log also counts
// the names from 1 again (objects still alive keep theirs).
int32_t VxGdipLogCount();
const char* VxGdipLogLine(int32_t n);
void VxGdipClearLog();

// GDI+ objects (graphics, brushes, families, fonts) made and not yet
// deleted, and start-ups not yet shut down.
int32_t VxGdipLiveObjects();
int32_t VxGdipLiveTokens();

// From now on every call of the named function fails with the status and
// makes nothing (GdiplusShutdown cannot fail); Ok (0) clears it again.
void VxGdipSetFailure(const char* function, int32_t status);
void VxGdipClearFailures();

} // extern "C"
