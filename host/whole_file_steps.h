// The file system steps that writeFileWhole's rule is made of, one
// implementation per platform (whole_file_posix.cpp, whole_file_win.cpp).
#pragma once

#include "whole_file.h"

#include <cstdint>
#include <string>

namespace vxhost::whole_file {

// What a name leads to, found without opening it.
struct Target {
    enum Kind {
        Missing,        // no file yet: a new one is made
        RegularFile,    // a file on disk: replaced
        InPlace,        // a device, a pipe, another open file: written in place
        StandardStream, // this process's standard output or error
    } kind = Missing;
    // Missing and RegularFile: where links lead, the name replaced.
    std::string name;
    // StandardStream: 1 for output, 2 for error.
    int stream = 0;
    // RegularFile: why it may not be written, or nothing.
    std::string notWritable;
    // A regular file mapped into this process.
    bool mapped = false;
    // RegularFile: what a replacement keeps (POSIX mode, owner and group;
    // Windows attributes).
    uint32_t mode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
};

// Throws FileNotWritten when the name cannot be looked at.
Target inspect(const std::string& path);

// Through the process's own stream 1 or 2; throws FileNotWritten.
void writeToStream(int stream, const FileContent& content);

// Opens the name for writing, emptying a file, and writes the content;
// throws FileNotWritten.
void writeInPlace(const std::string& path, const FileContent& content);

// How a step that may be refused went.
struct Attempt {
    enum Outcome {
        Done,
        Refused, // for want of permission, or a place that cannot be replaced
        Failed,  // for any other reason: nothing is written in place
    } outcome = Done;
    std::string reason;
};

// A new file of this process's own beside a target, removed again unless it
// has taken the target's place.
class TemporaryFile {
public:
    TemporaryFile();
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // In the target's folder, under a name no file has; with a regular
    // target's owner, permissions and attributes where the system lets.
    Attempt create(const Target& target);
    // Throws FileNotWritten.
    void write(const FileContent& content);
    // Takes the target's place.
    Attempt replace(const Target& target);

private:
    struct State;
    State* state;
};

} // namespace vxhost::whole_file
