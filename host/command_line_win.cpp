#include "command_line.h"
#include "text.h"

#include <windows.h>
#include <shellapi.h>

namespace vxhost {

// argv holds the arguments in the ANSI code page, which loses characters;
// the UTF-16 command line holds them all.
std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(utf16ToUtf8(reinterpret_cast<const char16_t*>(wide[i])));
    LocalFree(wide);
    return args;
}

} // namespace vxhost
