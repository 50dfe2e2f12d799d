// UTF-8 / UTF-16 conversion for the host's command line and output.
#pragma once

#include <cstddef>
#include <string>

namespace vxhost {

// Invalid UTF-8 bytes become U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const std::u16string& text);
// Text in double quotes for output: \" \\ and \uXXXX escapes (control
// characters, unpaired surrogates, U+FFFE, U+FFFF).
std::string quotedUtf16(const std::u16string& text);
// UTF-8 that may hold any bytes, quoted as quotedUtf16 quotes text, with
// \xNN for each byte that begins no valid UTF-8 sequence. At most `longest`
// characters (an invalid byte counts as one), then "..." after the quotes.
std::string quotedUtf8(const std::string& text, size_t longest);

} // namespace vxhost
