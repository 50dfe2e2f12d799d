// UTF-16 text as UTF-8, for the GDI+ stand-in's call log and the test host:
// plain conversion, and quoting for one-line logs. Header-only so that both
// can use it without depending on each other.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace vxutf {

inline bool isSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The code point at text[i], advancing i past it; a surrogate pair reads as
// one code point, an unpaired surrogate as itself.
inline char32_t nextCodePoint(const char16_t* text, size_t length, size_t& i)
{
    const char32_t unit = text[i++];
    if (unit >= 0xD800 && unit <= 0xDBFF && i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00);
    return unit;
}

// Appends a code point (not a surrogate) as UTF-8.
inline void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
inline std::string toUtf8(const char16_t* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length;) {
        const char32_t cp = nextCodePoint(text, length, i);
        appendUtf8(out, isSurrogate(cp) ? 0xFFFD : cp);
    }
    return out;
}

// Appends a code point as it stands in quoted text: \" and \\, and \uXXXX
// for what does not print or is not a character (control characters,
// surrogates, U+FFFE and U+FFFF), otherwise UTF-8.
inline void appendQuoted(std::string& out, char32_t cp)
{
    if (cp == U'"') {
        out += "\\\"";
    } else if (cp == U'\\') {
        out += "\\\\";
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || isSurrogate(cp) || cp == 0xFFFE || cp == 0xFFFF) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
        out += escape;
    } else {
        appendUtf8(out, cp);
    }
}

// Text in double quotes, UTF-8, each code point as appendQuoted gives it;
// an unpaired surrogate as \uXXXX. The text can be read back exactly.
inline std::string quoted(const char16_t* text, size_t length)
{
    std::string out = "\"";
    for (size_t i = 0; i < length;)
        appendQuoted(out, nextCodePoint(text, length, i));
    return out + "\"";
}

} // namespace vxutf
