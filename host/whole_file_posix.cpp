#include "system_message.h"
#include "whole_file_steps.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <vector>

namespace vxhost::whole_file {
namespace {

// The folder part of a path: "." for none.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool allDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A link in a process's open-file folder (/proc/PID/fd, /proc/PID/task/TID/fd,
// and /dev/fd and /proc/self/fd, which lead there): its text names no file
// to follow, it stands for the open file itself.
struct OpenFileLink {
    long process;
    long descriptor;
};

std::optional<OpenFileLink> openFileLink(const std::string& link)
{
    const std::string folder = folderOf(link);
    const std::string number = link.substr(link.find_last_of('/') + 1);
    struct statfs system;
    if (!allDigits(number) || ::statfs(folder.c_str(), &system) != 0 || system.f_type != PROC_SUPER_MAGIC)
        return std::nullopt;
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr)
        return std::nullopt;
    std::vector<std::string> parts; // of the folder, last first
    for (const char* at = real; *at != '\0';) {
        const char* slash = std::strchr(at + 1, '/');
        const char* end = slash != nullptr ? slash : at + std::strlen(at);
        parts.insert(parts.begin(), std::string(at + 1, end));
        at = end;
    }
    std::free(real);
    // .../PID/fd or .../PID/task/TID/fd
    if (parts.size() < 2 || parts[0] != "fd" || !allDigits(parts[1]))
        return std::nullopt;
    const bool task = parts.size() >= 4 && parts[2] == "task";
    const std::string& process = task ? parts[3] : parts[1];
    if (!allDigits(process))
        return std::nullopt;
    return OpenFileLink{std::strtol(process.c_str(), nullptr, 10), std::strtol(number.c_str(), nullptr, 10)};
}

// Whether the file is mapped into this process (a loaded module file).
bool isMapped(const struct stat& file)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %llu", &major, &minor, &inode) == 3 && inode != 0 &&
            inode == file.st_ino && makedev(major, minor) == file.st_dev)
            return true;
    }
    return false;
}

// While a file is written, a size limit fails the write (EFBIG, "File too
// large") instead of ending the process.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previous);
    }
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction previous{};
};

class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd(fd) {}
    bool put(const void* data, size_t size) override
    {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0 && error == 0) {
            const ssize_t n = ::write(fd, bytes, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                break;
            }
            bytes += n;
            size -= static_cast<size_t>(n);
        }
        return error == 0;
    }
    int error = 0;

private:
    int fd;
};

// The content into an open descriptor, which is closed; throws
// FileNotWritten.
void writeAndClose(int fd, const FileContent& content)
{
    const FileSizeSignalIgnored limited;
    DescriptorSink sink(fd);
    std::string failure = content(sink);
    if (sink.error != 0)
        failure = errnoMessage(sink.error);
    if (::close(fd) != 0 && failure.empty() && errno != EINTR)
        failure = errnoMessage(errno);
    if (!failure.empty())
        throw FileNotWritten(failure);
}

Attempt::Outcome outcomeOf(int error, std::initializer_list<int> refusals)
{
    for (int refusal : refusals)
        if (error == refusal)
            return Attempt::Refused;
    return Attempt::Failed;
}

// ---- The temporary file, removed when a signal ends the process

// The name a signal handler removes: set and cleared with the signals
// blocked, so it never names a file that is not ours.
char temporaryName[PATH_MAX];
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaryAndRaise(int signal)
{
    if (temporaryName[0] != '\0')
        ::unlink(temporaryName);
    struct sigaction initial{};
    initial.sa_handler = SIG_DFL;
    ::sigaction(signal, &initial, nullptr);
    ::raise(signal); // delivered once the handler returns: the process ends as the signal would
}

// Blocks the ending signals for its lifetime.
class EndingSignalsBlocked {
public:
    EndingSignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : endingSignals)
            sigaddset(&set, signal);
        ::sigprocmask(SIG_BLOCK, &set, &previous);
    }
    ~EndingSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    sigset_t previous;
};

} // namespace

Target inspect(const std::string& path)
{
    Target target;
    // Links are followed one by one, so that a link to a file not there yet
    // leads to the name to create.
    std::string name = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link;
        if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            break;
        if (const std::optional<OpenFileLink> open = openFileLink(name)) {
            if (open->process == ::getpid() && (open->descriptor == 1 || open->descriptor == 2)) {
                target.kind = Target::StandardStream;
                target.stream = static_cast<int>(open->descriptor);
                return target;
            }
            struct stat file;
            target.kind = Target::InPlace;
            target.mapped = ::stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && isMapped(file);
            return target;
        }
        char text[PATH_MAX];
        const ssize_t n = ::readlink(name.c_str(), text, sizeof text);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof text)
            break;
        const std::string to(text, static_cast<size_t>(n));
        name = to[0] == '/' ? to : folderOf(name) + "/" + to;
    }
    target.name = name;
    struct stat file;
    if (::stat(name.c_str(), &file) != 0) {
        if (errno != ENOENT)
            throw FileNotWritten(errnoMessage(errno));
        return target; // Missing: a folder that is not there either fails on creating the file
    }
    if (!S_ISREG(file.st_mode)) {
        target.kind = Target::InPlace;
        return target;
    }
    target.kind = Target::RegularFile;
    target.mode = file.st_mode & 0777;
    target.owner = file.st_uid;
    target.group = file.st_gid;
    target.mapped = isMapped(file);
    if (::access(name.c_str(), W_OK) != 0)
        target.notWritable = errnoMessage(errno);
    return target;
}

void writeToStream(int stream, const FileContent& content)
{
    // Through the stream vxhost prints with, so the bytes follow what it
    // has printed there whatever that is.
    struct StreamSink final : ByteSink {
        FILE* file;
        int error = 0;
        bool put(const void* data, size_t size) override
        {
            errno = 0;
            if (error == 0 && std::fwrite(data, 1, size, file) != size)
                error = errno != 0 ? errno : EIO;
            return error == 0;
        }
    } sink;
    sink.file = stream == 1 ? stdout : stderr;
    const FileSizeSignalIgnored limited;
    std::string failure = content(sink);
    errno = 0;
    if (sink.error == 0 && std::fflush(sink.file) != 0)
        sink.error = errno != 0 ? errno : EIO;
    if (sink.error != 0)
        failure = errnoMessage(sink.error);
    if (!failure.empty())
        throw FileNotWritten(failure);
}

void writeInPlace(const std::string& path, const FileContent& content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileNotWritten(errnoMessage(errno));
    writeAndClose(fd, content);
}

struct TemporaryFile::State {
    int fd = -1;
    bool named = false; // temporaryName holds this file's name
    struct sigaction previous[std::size(endingSignals)]{};
    bool handled[std::size(endingSignals)]{};

    // From now on an ending signal removes the file first; signals the
    // process ignores or handles itself are left so.
    void handleEndingSignals()
    {
        for (size_t i = 0; i < std::size(endingSignals); ++i) {
            if (::sigaction(endingSignals[i], nullptr, &previous[i]) != 0 || previous[i].sa_handler != SIG_DFL)
                continue;
            struct sigaction remove{};
            remove.sa_handler = removeTemporaryAndRaise;
            sigemptyset(&remove.sa_mask);
            handled[i] = ::sigaction(endingSignals[i], &remove, nullptr) == 0;
        }
    }
    void restoreEndingSignals()
    {
        for (size_t i = 0; i < std::size(endingSignals); ++i)
            if (handled[i])
                ::sigaction(endingSignals[i], &previous[i], nullptr);
    }
};

TemporaryFile::TemporaryFile() : state(new State) {}

TemporaryFile::~TemporaryFile()
{
    if (state->fd >= 0)
        ::close(state->fd);
    if (state->named) {
        const EndingSignalsBlocked blocked;
        ::unlink(temporaryName);
        temporaryName[0] = '\0';
    }
    state->restoreEndingSignals();
    delete state;
}

Attempt TemporaryFile::create(const Target& target)
{
    const std::string folder = folderOf(target.name);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const unsigned long long seed =
        static_cast<unsigned long long>(now.tv_nsec) ^ (static_cast<unsigned long long>(now.tv_sec) << 20);
    state->handleEndingSignals();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char tail[64];
        std::snprintf(tail, sizeof tail, "/.vxhost-%ld-%llx.tmp", static_cast<long>(::getpid()), seed + attempt);
        const std::string candidate = folder + tail;
        if (candidate.size() >= sizeof temporaryName)
            return {Attempt::Failed, errnoMessage(ENAMETOOLONG)};
        const EndingSignalsBlocked blocked;
        state->fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (state->fd >= 0) {
            std::memcpy(temporaryName, candidate.c_str(), candidate.size() + 1);
            state->named = true;
            break;
        }
        if (errno != EEXIST)
            return {outcomeOf(errno, {EACCES, EPERM, EROFS}), errnoMessage(errno)};
    }
    if (state->fd < 0)
        return {Attempt::Failed, errnoMessage(EEXIST)};
    if (target.kind == Target::RegularFile) {
        // The replaced file's owner and group where the system lets, else
        // its group alone, else the writer's; then its permission bits
        // (not setuid and setgid), which a change of owner may clear.
        const bool sameOwner = target.owner == ::geteuid() && target.group == ::getegid();
        if (!sameOwner && ::fchown(state->fd, target.owner, target.group) != 0)
            static_cast<void>(::fchown(state->fd, static_cast<uid_t>(-1), target.group) == 0);
        ::fchmod(state->fd, target.mode);
    }
    return {};
}

void TemporaryFile::write(const FileContent& content)
{
    const int fd = state->fd;
    state->fd = -1;
    writeAndClose(fd, content);
}

Attempt TemporaryFile::replace(const Target& target)
{
    const EndingSignalsBlocked blocked;
    if (::rename(temporaryName, target.name.c_str()) != 0)
        // Another's file in a sticky folder (EPERM), a file mounted on its
        // own (EBUSY, EXDEV): it may still be written in place.
        return {outcomeOf(errno, {EPERM, EACCES, EBUSY, EXDEV, EROFS}), errnoMessage(errno)};
    state->named = false;
    temporaryName[0] = '\0';
    return {};
}

} // namespace vxhost::whole_file
