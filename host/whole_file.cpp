#include "whole_file.h"
#include "whole_file_steps.h"

namespace vxhost {
namespace {

// The last resort for a file that cannot be replaced; a mapped file would
// lose the pages the process runs on.
void writeInPlaceUnlessMapped(const std::string& path, const whole_file::Target& target, const std::string& whyNotReplaced,
    const FileContent& content)
{
    if (target.mapped)
        throw FileNotWritten("it is loaded by vxhost and is not written in place (" + whyNotReplaced + ")");
    whole_file::writeInPlace(path, content);
}

} // namespace

void writeFileWhole(const std::string& path, const FileContent& content)
{
    using whole_file::Attempt;
    using whole_file::Target;
    const Target target = whole_file::inspect(path);
    switch (target.kind) {
    case Target::StandardStream:
        return whole_file::writeToStream(target.stream, content);
    case Target::InPlace:
        return writeInPlaceUnlessMapped(path, target, "it is reached through an open file", content);
    case Target::RegularFile:
        // Replacing a file must not get around its protection.
        if (!target.notWritable.empty())
            throw FileNotWritten(target.notWritable);
        break;
    case Target::Missing:
        break;
    }

    Attempt attempt;
    {
        whole_file::TemporaryFile temporary;
        attempt = temporary.create(target);
        if (attempt.outcome == Attempt::Done) {
            temporary.write(content);
            attempt = temporary.replace(target);
            if (attempt.outcome == Attempt::Done)
                return;
        }
    } // the temporary file is gone before anything is written in place
    if (attempt.outcome == Attempt::Failed || target.kind == Target::Missing)
        throw FileNotWritten(attempt.reason);
    writeInPlaceUnlessMapped(path, target, attempt.reason, content);
}

} // namespace vxhost
