/*
 * Converts between UTF-8 and UTF-16 and quotes text for output. A private decoder validates one
 * UTF-8 sequence at a time. utf8ToUtf16 uses it to build surrogate pairs and to replace bad bytes
 * with U+FFFD. quotedUtf8 uses it to escape bad bytes as \xNN under a character limit.
 */
#include "text.h"
#include "vx_utf.h"

#include <cstdio>

namespace vxhost {

namespace {

// The code point of the valid UTF-8 sequence at text[i] and its length in
// bytes; 0 when the byte there begins none (a stray continuation byte, a
// truncated or overlong sequence, a surrogate, beyond U+10FFFF).
size_t decodeUtf8(const std::string& text, size_t i, char32_t& cp)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // The lead byte sets the length: 110xxxxx gives 2, 1110xxxx 3, 11110xxx 4; anything else, such
    // as a continuation byte, gives 0.
    const size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > text.size())
        return 0;
    // Keeps the lead byte's payload bits: for len 3, 0xFF >> 4 is 0x0F.
    char32_t value = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms: C0 80 decodes to 0, below the two-byte minimum 0x80.
    const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (value < minimum || value > 0x10FFFF || vxutf::isSurrogate(value))
        return 0;
    cp = value;
    return len;
}

} // namespace

std::u16string utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0xFFFD;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0)
            cp = 0xFFFD;
        // Example: U+1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 +
        // 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        // A bad byte moves on by one byte only, so each bad byte becomes its own U+FFFD.
        i += len == 0 ? 1 : len;
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& text)
{
    return vxutf::toUtf8(text.data(), text.size());
}

std::string quotedUtf16(const std::u16string& text)
{
    return vxutf::quoted(text.data(), text.size());
}

std::string quotedUtf8(const std::string& text, size_t longest)
{
    std::string out = "\"";
    size_t characters = 0;
    size_t i = 0;
    // Escaped bytes and decoded characters count alike, so with longest 0 a nonempty text prints
    // "" followed by ...
    for (; i < text.size() && characters < longest; ++characters) {
        char32_t cp = 0;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i]));
            out += escape;
            ++i;
        } else {
            vxutf::appendQuoted(out, cp);
            i += len;
        }
    }
    out += '"';
    if (i < text.size())
        out += "...";
    return out;
}

} // namespace vxhost
