// Writing a file whole or not at all, one rule on every platform:
//  - the new content replaces the target whole: it is written into a new
//    file beside the target (where symbolic links lead), which then takes
//    the target's place, keeping its permission bits, and its owner and
//    group where the system lets (POSIX), or its attributes (Windows);
//  - only where replacing is impossible and nothing the target holds can be
//    lost otherwise, it is written in place: a device or pipe, a name that
//    leads through a process's open-file folder (/dev/fd, /proc/PID/fd) to
//    an open file, and a writable file that its folder or its mount keeps
//    from being replaced (a folder that takes no new file, a sticky folder,
//    a file mounted on its own); standard output and error, by any such
//    name, are written through the process's own stream, after what it has
//    printed there;
//  - or it fails with the reason, and the target stays as it was: no
//    temporary file is left, whatever the failure, and on Linux also when
//    SIGINT, SIGTERM or SIGHUP ends the process during the write.
// A file mapped into this process (a loaded module file) is never written
// in place: where it cannot be replaced, the write fails.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace vxhost {

// Why a file was not written: the system's message, or the content's.
struct FileNotWritten : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where content goes. put answers false once writing has failed; the sink
// keeps the reason.
class ByteSink {
public:
    virtual bool put(const void* data, size_t size) = 0;

protected:
    ~ByteSink() = default;
};

// Puts the whole content into the sink; answers what went wrong in making
// it, or nothing (a sink's failure is the sink's to tell). It may be called
// more than once and puts the same bytes each time.
using FileContent = std::function<std::string(ByteSink& sink)>;

// Writes the file named by a UTF-8 path by the rule above; throws
// FileNotWritten.
void writeFileWhole(const std::string& path, const FileContent& content);

} // namespace vxhost
