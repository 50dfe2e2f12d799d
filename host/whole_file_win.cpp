#include "system_message.h"
#include "text.h"
#include "whole_file_steps.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace vxhost::whole_file {
namespace {

const wchar_t* wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The absolute form of a path, as the system resolves it: a device name
// such as NUL or COM1, in any folder, becomes \\.\NUL or \\.\COM1.
std::u16string fullPathOf(const std::u16string& path)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetFullPathNameW(wide(path), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0)
            throw FileNotWritten(windowsErrorMessage(GetLastError()));
        if (n < buffer.size())
            return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), n);
        buffer.resize(n);
    }
}

bool startsWith(const std::u16string& text, const std::u16string& start, size_t at = 0)
{
    if (text.size() < at + start.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i) {
        char16_t c = text[at + i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != start[i])
            return false;
    }
    return true;
}

bool isDriveLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// "server\share\..." of a UNC path: a share of files, not the pipes or
// mailslots of a machine.
bool isFileShare(const std::u16string& path, size_t at)
{
    const size_t share = path.find(u'\\', at);
    return share != std::u16string::npos && share > at && !startsWith(path, u"PIPE\\", share + 1) &&
           !startsWith(path, u"MAILSLOT\\", share + 1) && path.find(u'\\', share + 1) != std::u16string::npos;
}

// Whether an absolute path names a file of a file system (C:\..., a share,
// and the same through \\?\ or \\.\), which may be opened to be looked at.
// Anything else is a device, a pipe or a mailslot: opening it may connect
// to it or set it going.
bool isFileSystemPath(const std::u16string& path)
{
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == u':' && path[2] == u'\\')
        return true;
    if (!startsWith(path, u"\\\\"))
        return false;
    if (!startsWith(path, u"\\\\.\\") && !startsWith(path, u"\\\\?\\"))
        return isFileShare(path, 2);
    const size_t rest = 4;
    if (path.size() > rest + 3 && isDriveLetter(path[rest]) && path[rest + 1] == u':' && path[rest + 2] == u'\\')
        return true;
    if (startsWith(path, u"UNC\\", rest))
        return isFileShare(path, rest + 4);
    if (startsWith(path, u"VOLUME{", rest)) {
        const size_t end = path.find(u"}\\", rest);
        return end != std::u16string::npos && end + 2 < path.size();
    }
    return false;
}

// The folder of an absolute path, with its separator.
std::u16string folderOf(const std::u16string& path)
{
    return path.substr(0, path.find_last_of(u'\\') + 1);
}

// A file's name as the system knows it, links and junctions on its way
// followed; the path when the system cannot tell.
std::u16string finalPathOf(HANDLE file, const std::u16string& path)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return path;
        if (n < buffer.size())
            return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), n);
        buffer.resize(n);
    }
}

// The text of a symbolic link, as REPARSE_DATA_BUFFER holds it for
// IO_REPARSE_TAG_SYMLINK.
struct SymbolicLinkData {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
    ULONG flags;
    WCHAR path[1]; // the names, at their offsets
};
constexpr ULONG relativeLink = 1;

// Where the symbolic link open as `link` (named `path`) leads, as an
// absolute path; nothing for another kind of reparse point.
std::optional<std::u16string> linkTargetOf(HANDLE link, const std::u16string& path)
{
    std::vector<BYTE> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
            &size, nullptr))
        return std::nullopt;
    SymbolicLinkData data;
    const size_t head = offsetof(SymbolicLinkData, path);
    if (size < head)
        return std::nullopt;
    std::memcpy(&data, buffer.data(), head);
    if (data.tag != IO_REPARSE_TAG_SYMLINK || head + data.substituteOffset + data.substituteLength > size)
        return std::nullopt;
    std::u16string text(data.substituteLength / 2, u'\0');
    std::memcpy(text.data(), buffer.data() + head + data.substituteOffset, text.size() * 2);
    if ((data.flags & relativeLink) != 0) {
        // From the link's folder, or from its drive's root for "\...".
        const bool fromRoot = !text.empty() && text[0] == u'\\' && path.size() >= 2 && path[1] == u':';
        return fullPathOf((fromRoot ? path.substr(0, 2) : folderOf(path)) + text);
    }
    if (startsWith(text, u"\\??\\UNC\\"))
        return u"\\\\" + text.substr(8);
    if (startsWith(text, u"\\??\\")) {
        // \??\C:\... is C:\..., and any other \??\ name is the same through \\?\.
        const std::u16string rest = text.substr(4);
        if (rest.size() >= 3 && isDriveLetter(rest[0]) && rest[1] == u':' && rest[2] == u'\\')
            return rest;
        return u"\\\\?\\" + rest;
    }
    return u"\\\\?\\GLOBALROOT" + text; // an NT name such as \Device\...
}

// Closes the handle it holds, if any.
struct Handle {
    explicit Handle(HANDLE handle) : handle(handle) {}
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE handle;
};

class HandleSink final : public ByteSink {
public:
    explicit HandleSink(HANDLE file) : file(file) {}
    bool put(const void* data, size_t size) override
    {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0 && error == ERROR_SUCCESS) {
            DWORD written = 0;
            const auto n = static_cast<DWORD>(std::min<size_t>(size, DWORD{1} << 30));
            if (!WriteFile(file, bytes, n, &written, nullptr)) {
                error = GetLastError();
                break;
            }
            if (written == 0) {
                error = ERROR_WRITE_FAULT;
                break;
            }
            bytes += written;
            size -= written;
        }
        return error == ERROR_SUCCESS;
    }
    DWORD error = ERROR_SUCCESS;

private:
    HANDLE file;
};

// The content into an open handle, which is closed; throws FileNotWritten.
void writeAndClose(HANDLE file, const FileContent& content)
{
    HandleSink sink(file);
    std::string failure = content(sink);
    if (sink.error != ERROR_SUCCESS)
        failure = windowsErrorMessage(sink.error);
    if (!CloseHandle(file) && failure.empty())
        failure = windowsErrorMessage(GetLastError());
    if (!failure.empty())
        throw FileNotWritten(failure);
}

Attempt::Outcome outcomeOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return Attempt::Refused;
    default:
        return Attempt::Failed;
    }
}

// What a replacement keeps of the replaced file's attributes; read-only
// files are not replaced.
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY;

} // namespace

Target inspect(const std::string& path)
{
    // Never `mapped`: the system itself keeps a loaded module file from
    // being replaced or written.
    Target target;
    std::u16string name = fullPathOf(utf8ToUtf16(path));
    // Devices and pipes are not opened here: opening a pipe takes one of its
    // instances, and opening a serial port may reset what hangs on it.
    // Symbolic links are followed one by one, so that a link to a file not
    // there yet leads to the name to create.
    for (int hops = 0; hops < 40; ++hops) {
        if (!isFileSystemPath(name)) {
            target.kind = Target::InPlace;
            return target;
        }
        const Handle file(CreateFileW(wide(name), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file.handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                throw FileNotWritten(windowsErrorMessage(error));
            target.name = utf16ToUtf8(name);
            return target; // Missing: a folder that is not there either fails on creating the file
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(file.handle, &info))
            throw FileNotWritten(windowsErrorMessage(GetLastError()));
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            if (std::optional<std::u16string> to = linkTargetOf(file.handle, name)) {
                name = *to;
                continue;
            }
        }
        if (GetFileType(file.handle) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            target.kind = Target::InPlace;
            return target;
        }
        name = finalPathOf(file.handle, name);
        target.kind = Target::RegularFile;
        target.name = utf16ToUtf8(name);
        target.mode = info.dwFileAttributes;
        // The attribute first: a process that may write anything (root
        // under wine) is still kept from a read-only file.
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            target.notWritable = windowsErrorMessage(ERROR_ACCESS_DENIED);
        } else {
            const Handle writable(CreateFileW(wide(name), FILE_WRITE_DATA,
                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            if (writable.handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
                target.notWritable = windowsErrorMessage(ERROR_ACCESS_DENIED);
        }
        return target;
    }
    throw FileNotWritten(windowsErrorMessage(ERROR_CANT_RESOLVE_FILENAME));
}

void writeToStream(int stream, const FileContent& content)
{
    // Not reached on Windows, where no path names a standard stream; as on
    // Linux, the bytes follow what the C stream holds.
    FILE* file = stream == 1 ? stdout : stderr;
    if (std::fflush(file) != 0)
        throw FileNotWritten(errnoMessage(errno));
    HandleSink sink(GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
    std::string failure = content(sink);
    if (sink.error != ERROR_SUCCESS)
        failure = windowsErrorMessage(sink.error);
    if (!failure.empty())
        throw FileNotWritten(failure);
}

void writeInPlace(const std::string& path, const FileContent& content)
{
    // OPEN_ALWAYS, not CREATE_ALWAYS: that would take a file's attributes
    // away, and it refuses a hidden or system file.
    const HANDLE file = CreateFileW(wide(utf8ToUtf16(path)), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw FileNotWritten(windowsErrorMessage(GetLastError()));
    if (GetFileType(file) == FILE_TYPE_DISK && !SetEndOfFile(file)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        throw FileNotWritten(windowsErrorMessage(error));
    }
    writeAndClose(file, content);
}

struct TemporaryFile::State {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::u16string name; // while the file is there under it
};

TemporaryFile::TemporaryFile() : state(new State) {}

TemporaryFile::~TemporaryFile()
{
    if (state->file != INVALID_HANDLE_VALUE)
        CloseHandle(state->file);
    if (!state->name.empty())
        DeleteFileW(wide(state->name));
    delete state;
}

Attempt TemporaryFile::create(const Target& target)
{
    const std::u16string folder = folderOf(utf8ToUtf16(target.name));
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const unsigned long long seed = static_cast<unsigned long long>(now.QuadPart) ^ (GetTickCount64() << 20);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char tail[64];
        std::snprintf(tail, sizeof tail, ".vxhost-%lu-%llx.tmp", GetCurrentProcessId(), seed + attempt);
        const std::u16string candidate = folder + utf8ToUtf16(tail);
        state->file =
            CreateFileW(wide(candidate), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (state->file != INVALID_HANDLE_VALUE) {
            state->name = candidate;
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return {outcomeOf(error), windowsErrorMessage(error)};
    }
    if (state->file == INVALID_HANDLE_VALUE)
        return {Attempt::Failed, windowsErrorMessage(ERROR_FILE_EXISTS)};
    if (target.kind == Target::RegularFile && (target.mode & keptAttributes) != 0) {
        FILE_BASIC_INFO basic{}; // times of 0 stay as they are
        basic.FileAttributes = target.mode & keptAttributes;
        SetFileInformationByHandle(state->file, FileBasicInfo, &basic, sizeof basic);
    }
    return {};
}

void TemporaryFile::write(const FileContent& content)
{
    const HANDLE file = state->file;
    state->file = INVALID_HANDLE_VALUE;
    writeAndClose(file, content);
}

Attempt TemporaryFile::replace(const Target& target)
{
    if (!MoveFileExW(wide(state->name), wide(utf8ToUtf16(target.name)), MOVEFILE_REPLACE_EXISTING)) {
        // Refused for want of permission (a file its owner keeps from being
        // deleted, a loaded program file): it may still be written in place,
        // where the system lets.
        const DWORD error = GetLastError();
        return {outcomeOf(error), windowsErrorMessage(error)};
    }
    state->name.clear();
    return {};
}

} // namespace vxhost::whole_file
