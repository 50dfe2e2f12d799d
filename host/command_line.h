// The program's arguments as UTF-8, without the program name.
#pragma once

#include <string>
#include <vector>

namespace vxhost {

std::vector<std::string> commandLineArguments(int argc, char** argv);

} // namespace vxhost
