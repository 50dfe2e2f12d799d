// Writing a file whole or not at all, one rule on every platform. The name
// is looked up once, by the system, following links as it does and with
// every protection it applies; what it refuses is refused. Every later step
// acts on what that lookup found:
//  - one of this process's open descriptors, by a name of it (/dev/stdout,
//    /dev/fd/N, /proc/self/fd/N, ...): written through that descriptor as
//    it is open, after what the process has printed to it;
//  - a regular file, or a new one where there was none: the content is
//    written into a new file in the folder that holds it, which gets the
//    file's owner, group, permission bits and extended attributes where the
//    system lets (POSIX), or its attributes (Windows), and then takes its
//    place;
//  - only where replacing is impossible and nothing the file holds can be
//    lost otherwise, it is written in place: a device, a pipe, another
//    process's open file, and a writable file that its folder or its mount
//    keeps from being replaced (a folder that takes no new file, a sticky
//    folder, a file mounted on its own, a file another program holds open);
//  - or it fails with the reason, and the target stays as it was: no
//    temporary file is left, whatever the failure, and on Linux also when
//    SIGINT, SIGTERM or SIGHUP ends the process during the write; a
//    temporary file that cannot be removed is named in the reason.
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
