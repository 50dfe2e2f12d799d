#include "system_message.h"
#include "whole_file_steps.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace vxhost::whole_file {
namespace {

// Closes the descriptor it holds, if any.
struct Fd {
    explicit Fd(int fd = -1) : fd(fd) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
};

// A name of an open descriptor of this process, which the system follows to
// the open file itself.
std::string procName(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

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

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The absolute name the system knows an open file by, or nothing.
std::optional<std::string> realNameOf(int fd)
{
    char text[PATH_MAX];
    const ssize_t n = ::readlink(procName(fd).c_str(), text, sizeof text);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof text || text[0] != '/')
        return std::nullopt;
    return std::string(text, static_cast<size_t>(n));
}

// A link in a process's open-file folder (/proc/PID/fd/N or
// /proc/PID/task/TID/fd/N, which /dev/stdout, /dev/fd/N, /proc/self/fd/N and
// /proc/thread-self/fd/N lead to): it stands for the open file itself.
struct OpenFileLink {
    bool ours;
    int descriptor;
};

// What a link open as `link`, known to the system as `real`, stands for.
std::optional<OpenFileLink> openFileLinkAt(int link, const std::string& real)
{
    struct statfs system;
    if (::fstatfs(link, &system) != 0 || system.f_type != PROC_SUPER_MAGIC)
        return std::nullopt;
    std::vector<std::string> parts; // of the name, last first
    for (size_t end = real.size(); end > 0;) {
        const size_t slash = real.rfind('/', end - 1);
        parts.push_back(real.substr(slash + 1, end - slash - 1));
        end = slash;
    }
    // N, "fd", then PID, or TID, "task", PID
    if (parts.size() < 3 || !allDigits(parts[0]) || parts[1] != "fd" || !allDigits(parts[2]) || parts[0].size() > 9)
        return std::nullopt;
    const bool task = parts.size() >= 5 && parts[3] == "task" && allDigits(parts[4]);
    const std::string& process = task ? parts[4] : parts[2];
    return OpenFileLink{process == std::to_string(::getpid()), std::atoi(parts[0].c_str())};
}

// Whether a name leads through its links to an open-file link. The links
// are only read here, to tell what the name stands for; the system's own
// lookup of the name decides what is written.
std::optional<OpenFileLink> openFileLinkOf(const std::string& path)
{
    std::string name = path;
    for (int hops = 0; hops < 40; ++hops) {
        const Fd link(::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat file;
        if (link.fd < 0 || ::fstat(link.fd, &file) != 0 || !S_ISLNK(file.st_mode))
            return std::nullopt;
        const std::optional<std::string> real = realNameOf(link.fd);
        if (!real)
            return std::nullopt;
        if (const std::optional<OpenFileLink> open = openFileLinkAt(link.fd, *real))
            return open;
        char text[PATH_MAX];
        const ssize_t n = ::readlinkat(link.fd, "", text, sizeof text);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof text)
            return std::nullopt;
        const std::string to(text, static_cast<size_t>(n));
        name = to[0] == '/' ? to : folderOf(*real) + "/" + to;
    }
    return std::nullopt;
}

// Whether the file is mapped into this process (a loaded module file).
bool isMapped(const struct stat& file)
{
    if (!S_ISREG(file.st_mode))
        return false;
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

// The content into an open descriptor, which is closed when `close` says
// so; throws FileNotWritten.
void writeTo(int fd, const FileContent& content, bool close)
{
    const FileSizeSignalIgnored limited;
    DescriptorSink sink(fd);
    std::string failure = content(sink);
    if (sink.error != 0)
        failure = errnoMessage(sink.error);
    if (close && ::close(fd) != 0 && failure.empty() && errno != EINTR)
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

// The extended attributes of a file, the ACL among them, onto another,
// where the system lets; an ACL the new file got from its folder goes where
// the file had none.
void copyExtendedAttributes(const std::string& from, int to)
{
    std::vector<char> names;
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
        if (size < 0)
            return;
        names.resize(static_cast<size_t>(size));
        const ssize_t n = ::listxattr(from.c_str(), names.data(), names.size());
        if (n >= 0) {
            names.resize(static_cast<size_t>(n));
            break;
        }
        if (errno != ERANGE)
            return;
    }
    constexpr const char* accessAcl = "system.posix_acl_access";
    bool hasAccessAcl = false;
    std::vector<char> value;
    for (size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        const size_t length = ::strnlen(name, names.size() - at);
        at += length + 1;
        if (at > names.size())
            break; // not ended: not a name
        hasAccessAcl = hasAccessAcl || std::strcmp(name, accessAcl) == 0;
        const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(static_cast<size_t>(size) + 1);
        const ssize_t n = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (n >= 0)
            static_cast<void>(::fsetxattr(to, name, value.data(), static_cast<size_t>(n), 0));
    }
    if (!hasAccessAcl)
        static_cast<void>(::fremovexattr(to, accessAcl));
}

// ---- The files an ending signal removes

// This write's files in the target's folder: set and cleared with the
// ending signals blocked, so the handler never removes a file that is not
// this write's. The file the lookup made is removed only while it is the
// one made.
struct Removals {
    int folder = -1;
    char temporary[NAME_MAX + 1] = "";
    char made[NAME_MAX + 1] = "";
    dev_t madeDevice = 0;
    ino_t madeInode = 0;
};
Removals removals;
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void removeMade()
{
    struct stat file;
    if (removals.made[0] != '\0' && ::fstatat(removals.folder, removals.made, &file, AT_SYMLINK_NOFOLLOW) == 0 &&
        file.st_dev == removals.madeDevice && file.st_ino == removals.madeInode)
        ::unlinkat(removals.folder, removals.made, 0);
    removals.made[0] = '\0';
}

extern "C" void removeAndRaise(int signal)
{
    if (removals.temporary[0] != '\0')
        ::unlinkat(removals.folder, removals.temporary, 0);
    removeMade();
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

// For its lifetime, an ending signal removes this write's files first;
// signals the process ignores or handles itself are left so.
class EndingSignalsHandled {
public:
    EndingSignalsHandled()
    {
        for (size_t i = 0; i < std::size(endingSignals); ++i) {
            if (::sigaction(endingSignals[i], nullptr, &previous[i]) != 0 || previous[i].sa_handler != SIG_DFL)
                continue;
            struct sigaction remove{};
            remove.sa_handler = removeAndRaise;
            sigemptyset(&remove.sa_mask);
            handled[i] = ::sigaction(endingSignals[i], &remove, nullptr) == 0;
        }
    }
    ~EndingSignalsHandled()
    {
        for (size_t i = 0; i < std::size(endingSignals); ++i)
            if (handled[i])
                ::sigaction(endingSignals[i], &previous[i], nullptr);
    }
    EndingSignalsHandled(const EndingSignalsHandled&) = delete;
    EndingSignalsHandled& operator=(const EndingSignalsHandled&) = delete;

private:
    struct sigaction previous[std::size(endingSignals)]{};
    bool handled[std::size(endingSignals)]{};
};

} // namespace

struct Target::State {
    Kind kind = File;
    Fd found;        // what the lookup found (O_PATH), or the file it made
    struct stat file{};
    int descriptor = -1; // Descriptor: this process's own
    bool made = false;
    bool mapped = false;
    std::string notWritable;
    // File: the folder that holds it, by the name the system knows it, and
    // its name there.
    Fd folder;
    std::string folderName;
    std::string name;
    std::optional<EndingSignalsHandled> signals; // File

    ~State()
    {
        const EndingSignalsBlocked blocked;
        removeMade(); // named only while it is the file made and not kept
        removals.folder = -1;
    }

    // Where no file was: the system makes one, following a dangling link to
    // the name it gives, with its protections. A file found empty where
    // there was none a moment ago is taken for the one made: removing it
    // loses nothing.
    void make(const std::string& path)
    {
        found.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        made = found.fd >= 0;
        if (found.fd < 0 && errno == EEXIST)
            found.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (found.fd < 0)
            throw FileNotWritten(errnoMessage(errno));
        if (::fstat(found.fd, &file) != 0)
            throw FileNotWritten(errnoMessage(errno));
        made = made || (S_ISREG(file.st_mode) && file.st_size == 0);
    }

    // The folder that holds the file found, and the file's name there,
    // checked to lead to that very file.
    void findFolder()
    {
        const std::optional<std::string> real = realNameOf(found.fd);
        if (!real)
            throw FileNotWritten("it has no name in the file system that vxhost can replace it under");
        folderName = folderOf(*real);
        name = real->substr(real->find_last_of('/') + 1);
        folder.fd = ::open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat there;
        if (folder.fd < 0 || name.size() > NAME_MAX ||
            ::fstatat(folder.fd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(there, file))
            throw FileNotWritten("it was moved or replaced while vxhost looked it up");
    }
};

Target::Target(const std::string& path) : state(std::make_unique<State>())
{
    State& s = *state;
    const std::optional<OpenFileLink> link = openFileLinkOf(path);
    const EndingSignalsBlocked blocked; // a file made is known to the handler before a signal ends the process
    s.found.fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (s.found.fd < 0) {
        if (errno != ENOENT || link)
            throw FileNotWritten(errnoMessage(errno));
        s.make(path);
    } else if (::fstat(s.found.fd, &s.file) != 0) {
        throw FileNotWritten(errnoMessage(errno));
    }
    s.mapped = isMapped(s.file);
    if (link && link->ours) {
        struct stat open;
        if (::fstat(link->descriptor, &open) != 0 || !sameFile(open, s.file))
            throw FileNotWritten("it was moved or replaced while vxhost looked it up");
        s.kind = Descriptor;
        s.descriptor = link->descriptor;
        return;
    }
    if (S_ISDIR(s.file.st_mode))
        throw FileNotWritten(errnoMessage(EISDIR));
    if (link || !S_ISREG(s.file.st_mode)) {
        s.kind = Other;
        return;
    }
    s.kind = File;
    if (::access(procName(s.found.fd).c_str(), W_OK) != 0)
        s.notWritable = errnoMessage(errno);
    s.signals.emplace(); // the signals stay blocked until the files are named
    s.findFolder();
    removals.folder = s.folder.fd;
    if (s.made && s.name.size() < sizeof removals.made) {
        std::memcpy(removals.made, s.name.c_str(), s.name.size() + 1);
        removals.madeDevice = s.file.st_dev;
        removals.madeInode = s.file.st_ino;
    }
}

Target::~Target() = default;

Target::Kind Target::kind() const
{
    return state->kind;
}

bool Target::made() const
{
    return state->made;
}

bool Target::mapped() const
{
    return state->mapped;
}

const std::string& Target::notWritable() const
{
    return state->notWritable;
}

void Target::keep()
{
    const EndingSignalsBlocked blocked;
    state->made = false;
    removals.made[0] = '\0';
}

void Target::writeThrough(const FileContent& content)
{
    // What this process has printed, to this descriptor or another open on
    // the same file, comes first.
    std::fflush(nullptr);
    const int flags = ::fcntl(state->descriptor, F_GETFL);
    if (flags < 0)
        throw FileNotWritten(errnoMessage(errno));
    if ((flags & O_ACCMODE) == O_RDONLY || (flags & O_PATH) != 0)
        throw FileNotWritten(errnoMessage(EBADF));
    writeTo(state->descriptor, content, false);
}

void Target::writeInPlace(const FileContent& content)
{
    const int fd = ::open(procName(state->found.fd).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw FileNotWritten(errnoMessage(errno));
    writeTo(fd, content, true);
}

struct TemporaryFile::State {
    Target::State& target;
    Fd file;
    std::string name; // while the file is there under it
};

TemporaryFile::TemporaryFile(Target& target) : state(new State{*target.state, Fd(), {}}) {}

TemporaryFile::~TemporaryFile()
{
    remove();
}

Attempt TemporaryFile::create(const std::string& name)
{
    const Target::State& target = state->target;
    {
        const EndingSignalsBlocked blocked;
        const int fd = ::openat(target.folder.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                return {Attempt::Exists, errnoMessage(errno)};
            return {outcomeOf(errno, {EACCES, EPERM, EROFS}), errnoMessage(errno)};
        }
        state->file.fd = fd;
        state->name = name;
        if (name.size() < sizeof removals.temporary)
            std::memcpy(removals.temporary, name.c_str(), name.size() + 1);
    }
    // The replaced file's owner and group where the system lets, else its
    // group alone, else the writer's; its extended attributes; then its
    // permission bits (not setuid and setgid), which a change of owner may
    // clear.
    const int fd = state->file.fd;
    const struct stat& file = target.file;
    if ((file.st_uid != ::geteuid() || file.st_gid != ::getegid()) && ::fchown(fd, file.st_uid, file.st_gid) != 0)
        static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), file.st_gid) == 0);
    copyExtendedAttributes(procName(target.found.fd), fd);
    static_cast<void>(::fchmod(fd, file.st_mode & 0777));
    return {};
}

void TemporaryFile::write(const FileContent& content)
{
    const int fd = state->file.fd;
    state->file.fd = -1;
    writeTo(fd, content, true);
}

Attempt TemporaryFile::replace()
{
    const Target::State& target = state->target;
    const EndingSignalsBlocked blocked;
    if (::renameat(target.folder.fd, state->name.c_str(), target.folder.fd, target.name.c_str()) != 0)
        // Another's file in a sticky folder (EPERM), a file mounted on its
        // own (EBUSY, EXDEV): it may still be written in place.
        return {outcomeOf(errno, {EPERM, EACCES, EBUSY, EXDEV, EROFS}), errnoMessage(errno)};
    state->name.clear();
    removals.temporary[0] = '\0';
    return {};
}

std::string TemporaryFile::remove()
{
    if (state->name.empty())
        return {};
    const EndingSignalsBlocked blocked;
    if (state->file.fd >= 0) {
        ::close(state->file.fd);
        state->file.fd = -1;
    }
    const Target::State& target = state->target;
    const std::string name = std::move(state->name);
    state->name.clear();
    removals.temporary[0] = '\0';
    if (::unlinkat(target.folder.fd, name.c_str(), 0) == 0)
        return {};
    const std::string folder = target.folderName == "/" ? "" : target.folderName;
    return "the temporary file " + folder + "/" + name + " is left behind (" + errnoMessage(errno) + ")";
}

} // namespace vxhost::whole_file
