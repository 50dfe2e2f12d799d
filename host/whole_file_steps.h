// The file system steps that writeFileWhole's rule is made of, one
// implementation per platform (whole_file_linux.cpp, whole_file_win.cpp).
#pragma once

#include "whole_file.h"

#include <memory>
#include <string>

namespace vxhost::whole_file {

// How a step that may be refused went.
struct Attempt {
    enum Outcome {
        Done,
        Exists,  // a file of that name is there already
        Refused, // for want of permission, or a place that cannot be replaced
        Failed,  // for any other reason: nothing is written in place
    } outcome = Done;
    std::string reason;
};

// What a name leads to, looked up once by the system and held open: every
// later step acts on the file found, never on a name looked up again.
class Target {
public:
    enum Kind {
        Descriptor, // one of this process's open descriptors, by a name of it
        Other,      // a device, a pipe, another process's open file
        File,       // a regular file
    };

    // Looks the name up as the system does, links and its protections
    // included. Where no file is there, the system makes an empty one,
    // which is removed again unless kept. Throws FileNotWritten with the
    // system's reason where it refuses the name, and for a folder.
    explicit Target(const std::string& path);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    Kind kind() const;
    // File: made by the lookup, no file was there.
    bool made() const;
    // A regular file mapped into this process (a loaded module file).
    bool mapped() const;
    // File: why this process may not write it, or nothing.
    const std::string& notWritable() const;
    // A made file stays: the write is done.
    void keep();

    // Descriptor: through the descriptor as it is open (its offset, its
    // append flag), after what this process has printed; throws
    // FileNotWritten.
    void writeThrough(const FileContent& content);
    // Opens the file found for writing, emptying a regular file, never
    // creating one, and writes the content; throws FileNotWritten.
    void writeInPlace(const FileContent& content);

    struct State;

private:
    std::unique_ptr<State> state;
    friend class TemporaryFile;
};

// A new file of this process's own in a File target's folder, removed again
// unless it has taken the target's place.
class TemporaryFile {
public:
    explicit TemporaryFile(Target& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes the file under the name, Exists where one is there. It starts
    // readable and writable by its owner only, then gets what a replacement
    // keeps of the target, before any content.
    Attempt create(const std::string& name);
    // Throws FileNotWritten.
    void write(const FileContent& content);
    // Takes the target's place.
    Attempt replace();
    // Removes the file: nothing, or the words that name the file left
    // behind and why.
    std::string remove();

    struct State;

private:
    std::unique_ptr<State> state;
};

} // namespace vxhost::whole_file
