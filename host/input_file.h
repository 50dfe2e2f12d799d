// A file read as its bytes arrive: from a pipe, a FIFO or a terminal a read
// answers with what has arrived instead of waiting for a full buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vxhost {

class InputFile {
public:
    // Opens the file named by a UTF-8 path for reading; isOpen() tells
    // whether that worked, and openError() why not (an errno value).
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return descriptor >= 0; }
    int openError() const { return failure; }
    // Reads at most size bytes, waiting only until some are there: the
    // count read, 0 at the end of the file, -1 when reading fails (errno
    // tells why).
    int64_t readSome(char* into, size_t size);

private:
    int descriptor = -1;
    int failure = 0; // errno of the open, when it failed
};

} // namespace vxhost
