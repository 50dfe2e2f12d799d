// The flat GDI+ interface for module code, the same names and signatures on
// both platforms: on Windows the system's <gdiplus.h> (gdiplus.dll), on
// Linux the declarations of our stand-in library (libvxgdiplus), which
// mirror the system header's layout: types in namespace Gdiplus, the flat
// functions in Gdiplus::DllExports, all with C linkage.
#pragma once

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <gdiplus.h>

#else

#include <cstddef>
#include <cstdint>

typedef struct HDC__* HDC;
// Integer as wide as a pointer; GdiplusStartup writes the token into one.
typedef uintptr_t ULONG_PTR;
// UTF-16 code unit, so module text in char16_t passes through gdipText unchanged.
typedef char16_t WCHAR;
typedef int INT;
typedef int BOOL;
typedef uint32_t UINT32;

namespace Gdiplus {

typedef float REAL;
typedef uint32_t ARGB;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};
typedef Status GpStatus;

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};

// These are bits rather than exclusive choices: Bold | Italic is 3, the value of
// FontStyleBoldItalic, and Bold | Underline gives 5, which GdipCreateFont accepts because its
// style is a plain INT.
enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

enum HatchStyle {
    HatchStyleHorizontal = 0,
    HatchStyleVertical = 1,
    HatchStyleForwardDiagonal = 2,
    HatchStyleBackwardDiagonal = 3,
    HatchStyleCross = 4,
    // Same value as HatchStyleCross, so a switch over HatchStyle cannot have a case for each.
    HatchStyleLargeGrid = 4,
    HatchStyleDiagonalCross = 5,
    HatchStyleMax = 52,
};
typedef HatchStyle GpHatchStyle;

enum FlushIntention {
    FlushIntentionFlush = 0,
    FlushIntentionSync = 1,
};
typedef FlushIntention GpFlushIntention;

enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};

struct RectF {
    REAL X;
    REAL Y;
    REAL Width;
    REAL Height;
    RectF() : X(0.0f), Y(0.0f), Width(0.0f), Height(0.0f) {}
    RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
};

typedef void (*DebugEventProc)(int level, char* message);

// The constructor always sets GdiplusVersion to 1; the other fields default to no callback and no
// suppression.
struct GdiplusStartupInput {
    UINT32 GdiplusVersion;
    DebugEventProc DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;
    GdiplusStartupInput(DebugEventProc debugEventCallback = nullptr, BOOL suppressBackgroundThread = 0,
        BOOL suppressExternalCodecs = 0)
        : GdiplusVersion(1), DebugEventCallback(debugEventCallback),
          SuppressBackgroundThread(suppressBackgroundThread), SuppressExternalCodecs(suppressExternalCodecs)
    {
    }
};

typedef GpStatus (*NotificationHookProc)(ULONG_PTR* token);
typedef void (*NotificationUnhookProc)(ULONG_PTR token);

struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook;
    NotificationUnhookProc NotificationUnhook;
    GdiplusStartupOutput() : NotificationHook(nullptr), NotificationUnhook(nullptr) {}
};

// Opaque handles, related as in the system header.
class GpGraphics {};
// Handled only by pointer; the two brush kinds derive from GpBrush so that a GpSolidFill* or
// GpHatch* goes to GdipDeleteBrush and GdipFillRectangleI without a cast.
class GpBrush {};
class GpSolidFill : public GpBrush {};
class GpHatch : public GpBrush {};
class GpFontFamily {};
class GpFontCollection {};
class GpFont {};
class GpStringFormat {};

extern "C" {
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);
}

namespace DllExports {
extern "C" {
void* GdipAlloc(size_t size);
void GdipFree(void* ptr);

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipFlush(GpGraphics* graphics, GpFlushIntention intention);
GpStatus GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint mode);

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus GdipCreateHatchBrush(GpHatchStyle hatchStyle, ARGB foreColor, ARGB backColor, GpHatch** brush);
GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);

GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* fontCollection, GpFontFamily** fontFamily);
GpStatus GdipDeleteFontFamily(GpFontFamily* fontFamily);
// style is an INT so that combined FontStyle bits pass; emSize is measured in the given unit.
GpStatus GdipCreateFont(const GpFontFamily* fontFamily, REAL emSize, INT style, Unit unit, GpFont** font);
GpStatus GdipDeleteFont(GpFont* font);
GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
    const RectF* layoutRect, const GpStringFormat* stringFormat, const GpBrush* brush);
}
} // namespace DllExports

} // namespace Gdiplus

#endif

// Module text is UTF-16 in char16_t; GDI+ takes it as WCHAR (16 bits on
// Windows as well).
static_assert(sizeof(WCHAR) == sizeof(char16_t), "GDI+ text is UTF-16");
// This is a cast, not a conversion: the static_assert above makes both types 16 bits, and on
// Windows WCHAR and char16_t are distinct types, so the pointer must be reinterpreted; the text is
// not copied and must outlive its use.
inline const WCHAR* gdipText(const char16_t* text)
{
    return reinterpret_cast<const WCHAR*>(text);
}
