// UTF-8 / UTF-16 conversion for the host's command line and output.
#pragma once

#include <string>

namespace vxhost {

// Invalid UTF-8 bytes become U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const std::u16string& text);
// Text in double quotes for output: \" \\ and \uXXXX escapes (control
// characters, unpaired surrogates, U+FFFE, U+FFFF).
std::string quotedUtf16(const std::u16string& text);

} // namespace vxhost
