#include "command_line.h"

namespace vxhost {

// Arguments arrive as the bytes given; UTF-8 is passed through as is.
std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace vxhost
