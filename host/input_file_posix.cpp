/*
 * Implements InputFile on POSIX open and read; the descriptor is opened close-on-exec, so programs
 * started by the host do not inherit it.
 */
#include "input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vxhost {

InputFile::InputFile(const std::string& path)
    : descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC)), failure(descriptor < 0 ? errno : 0)
{
}

InputFile::~InputFile()
{
    if (descriptor >= 0)
        close(descriptor);
}

int64_t InputFile::readSome(char* into, size_t size)
{
    while (true) {
        const ssize_t count = read(descriptor, into, size);
        // A read that a signal interrupts is retried; any other failure returns -1 with errno left
        // as read set it.
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

} // namespace vxhost
