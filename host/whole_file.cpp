#include "whole_file.h"
#include "whole_file_steps.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace vxhost {
namespace {

using whole_file::Attempt;
using whole_file::Target;
using whole_file::TemporaryFile;

// The last resort for a file that cannot be replaced; a mapped file would
// lose the pages the process runs on.
void writeInPlaceUnlessMapped(Target& target, const std::string& whyNotReplaced, const FileContent& content)
{
    if (target.mapped())
        throw FileNotWritten("it is loaded by vxhost and is not written in place (" + whyNotReplaced + ")");
    target.writeInPlace(content);
}

// A reason, and where a temporary file could not be removed, the file.
std::string withLeftover(const std::string& reason, const std::string& leftover)
{
    return leftover.empty() ? reason : reason + "; " + leftover;
}

// Makes the temporary file under a name no file has: a random start, then
// the names after it.
Attempt createTemporary(TemporaryFile& temporary)
{
    uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    try {
        std::random_device random;
        seed ^= (static_cast<uint64_t>(random()) << 32) | random();
    } catch (const std::exception&) {
        // the clock alone: names taken are stepped over
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, ".vxhost-%016llx.tmp", static_cast<unsigned long long>(seed + attempt));
        Attempt made = temporary.create(name);
        if (made.outcome != Attempt::Exists)
            return made;
    }
    return {Attempt::Failed, "no free name for a temporary file"};
}

// Writes the content into a temporary file beside the target, which then
// takes its place. Gone again unless it did, or named in the reason.
Attempt replaceWhole(Target& target, const FileContent& content)
{
    TemporaryFile temporary(target);
    Attempt attempt = createTemporary(temporary);
    if (attempt.outcome != Attempt::Done)
        return attempt;
    try {
        temporary.write(content);
    } catch (const FileNotWritten& e) {
        throw FileNotWritten(withLeftover(e.what(), temporary.remove()));
    }
    attempt = temporary.replace();
    if (attempt.outcome != Attempt::Done) {
        // A picture that stays beside the target is not written in place too.
        const std::string leftover = temporary.remove();
        if (!leftover.empty())
            return {Attempt::Failed, withLeftover(attempt.reason, leftover)};
    }
    return attempt;
}

} // namespace

void writeFileWhole(const std::string& path, const FileContent& content)
{
    Target target(path);
    switch (target.kind()) {
    case Target::Descriptor:
        if (target.mapped())
            throw FileNotWritten("it is loaded by vxhost and is not written through an open file");
        return target.writeThrough(content);
    case Target::Other:
        return writeInPlaceUnlessMapped(target, "it is reached through an open file", content);
    case Target::File:
        break;
    }
    // Replacing a file must not get around its protection.
    if (!target.notWritable().empty())
        throw FileNotWritten(target.notWritable());
    const Attempt attempt = replaceWhole(target, content);
    if (attempt.outcome == Attempt::Done)
        return target.keep();
    // A file the lookup made is removed again: no file, as before.
    if (attempt.outcome != Attempt::Refused || target.made())
        throw FileNotWritten(attempt.reason);
    writeInPlaceUnlessMapped(target, attempt.reason, content);
}

} // namespace vxhost
