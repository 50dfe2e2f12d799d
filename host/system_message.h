// The system's own text for a failure, for vxhost's one-line errors.
#pragma once

#include <string>

namespace vxhost {

// The message of an errno value; a failure that set none (0) is still one
// and reads as EIO's.
std::string errnoMessage(int error);

#ifdef _WIN32
// The message of a Windows error code as UTF-8, without its line end; the
// code's number when the system has no text for it.
std::string windowsErrorMessage(unsigned long code);
#endif

} // namespace vxhost
