/*
 * Maps an errno value to strerror's text, reading zero as EIO.
 */
#include "system_message.h"

#include <cerrno>
#include <cstring>

namespace vxhost {

std::string errnoMessage(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

} // namespace vxhost
