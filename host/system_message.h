// The system's own text for a Windows error code.
#pragma once

#include <string>

namespace vxhost {

// The message as UTF-8, without its line end; empty when the system has
// none for the code.
std::string systemMessage(unsigned long code);

} // namespace vxhost
