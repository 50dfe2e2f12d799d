#include "system_message.h"
#include "text.h"
#include "whole_file_steps.h"

#include <windows.h>
#include <aclapi.h>
#include <psapi.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace vxhost::whole_file {
namespace {

const wchar_t* wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string fromWide(const wchar_t* text, size_t size)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text), size);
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
            return fromWide(buffer.data(), n);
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

bool isDrivePath(const std::u16string& path, size_t at = 0)
{
    return path.size() >= at + 3 && isDriveLetter(path[at]) && path[at + 1] == u':' && path[at + 2] == u'\\';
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
    if (isDrivePath(path))
        return true;
    if (!startsWith(path, u"\\\\"))
        return false;
    if (!startsWith(path, u"\\\\.\\") && !startsWith(path, u"\\\\?\\"))
        return isFileShare(path, 2);
    const size_t rest = 4;
    if (isDrivePath(path, rest) && path.size() > rest + 3)
        return true;
    if (startsWith(path, u"UNC\\", rest))
        return isFileShare(path, rest + 4);
    if (startsWith(path, u"VOLUME{", rest)) {
        const size_t end = path.find(u"}\\", rest);
        return end != std::u16string::npos && end + 2 < path.size();
    }
    return false;
}

// An absolute path of a file system in its \\?\ form, which the system
// takes as it is.
std::u16string verbatimOf(const std::u16string& path)
{
    if (startsWith(path, u"\\\\?\\"))
        return path;
    if (startsWith(path, u"\\\\.\\"))
        return u"\\\\?\\" + path.substr(4);
    if (startsWith(path, u"\\\\"))
        return u"\\\\?\\UNC\\" + path.substr(2);
    return u"\\\\?\\" + path;
}

// A \\?\ path as people write it, for messages.
std::string shownName(const std::u16string& path)
{
    if (startsWith(path, u"\\\\?\\UNC\\"))
        return utf16ToUtf8(u"\\\\" + path.substr(8));
    if (startsWith(path, u"\\\\?\\") && isDrivePath(path, 4))
        return utf16ToUtf8(path.substr(4));
    return utf16ToUtf8(path);
}

// The folder of an absolute path, with its separator.
std::u16string folderOf(const std::u16string& path)
{
    return path.substr(0, path.find_last_of(u'\\') + 1);
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes the handle it holds, if any.
struct Handle {
    Handle() = default;
    explicit Handle(HANDLE handle) : handle(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    void close()
    {
        if (valid())
            CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    void reset(HANDLE to)
    {
        close();
        handle = to;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
};

// Which file a handle is open on.
struct FileId {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileId&) const = default;
};

FileId idOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// The file a name leads to, a link at its end not followed with
// FILE_FLAG_OPEN_REPARSE_POINT; nothing where none can be looked at.
std::optional<FileId> fileIdAt(const std::u16string& name, DWORD flags)
{
    const Handle file(CreateFileW(wide(name), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !GetFileInformationByHandle(file.handle, &info))
        return std::nullopt;
    return idOf(info);
}

// An open file's name as the system knows it (\\?\...), links and junctions
// on its way followed; nothing where that name does not lead to the file
// itself (wine, for one, answers "a.png" for a file named "a.png.").
std::optional<std::u16string> finalNameOf(HANDLE file, const FileId& id)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return std::nullopt;
        if (n < buffer.size()) {
            std::u16string name = fromWide(buffer.data(), n);
            if (fileIdAt(name, FILE_FLAG_OPEN_REPARSE_POINT) != id)
                return std::nullopt;
            return name;
        }
        buffer.resize(n);
    }
}

// Whether a file is one of the modules loaded in this process.
bool isLoadedModule(const FileId& id)
{
    std::vector<HMODULE> modules(256);
    for (;;) {
        const auto size = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        DWORD needed = 0;
        if (!K32EnumProcessModules(GetCurrentProcess(), modules.data(), size, &needed))
            return false;
        if (needed <= size) {
            modules.resize(needed / sizeof(HMODULE));
            break;
        }
        modules.resize(needed / sizeof(HMODULE));
    }
    std::vector<wchar_t> name(MAX_PATH);
    for (HMODULE module : modules) {
        DWORD n = 0;
        while ((n = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()))) == name.size())
            name.resize(name.size() * 2);
        if (n > 0 && fileIdAt(fromWide(name.data(), n), 0) == id)
            return true;
    }
    return false;
}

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

// The content into an open handle; throws FileNotWritten.
void writeTo(HANDLE file, const FileContent& content)
{
    HandleSink sink(file);
    std::string failure = content(sink);
    if (sink.error != ERROR_SUCCESS)
        failure = windowsErrorMessage(sink.error);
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

// A new file's security: all access for this process's user, no one
// else's, nothing inherited from its folder.
class OwnerOnly {
public:
    OwnerOnly()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            error = GetLastError();
            return;
        }
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
        error = known ? ERROR_SUCCESS : GetLastError();
        CloseHandle(token);
        if (!known)
            return;
        const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
        acl.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        const auto list = reinterpret_cast<PACL>(acl.data());
        if (!InitializeAcl(list, static_cast<DWORD>(acl.size()), ACL_REVISION) ||
            !AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
            !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            error = GetLastError();
    }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;

    SECURITY_ATTRIBUTES* attributes() { return &security; }
    DWORD error = ERROR_SUCCESS; // where it could not be made

private:
    std::vector<BYTE> user; // TOKEN_USER, with the SID
    std::vector<BYTE> acl;  // 4-byte aligned, as vector storage is
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES security{sizeof security, &descriptor, FALSE};
};

// Gives an open file a new name (\\?\...), replacing a file of that name;
// the name goes to the system in its own form, \??\... FILE_RENAME_INFO for
// FileRenameInfo, or with `flags` for FileRenameInfoEx.
DWORD renameOnto(HANDLE file, const std::u16string& path, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags)
{
    const std::u16string to = u"\\??\\" + path.substr(4);
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(char16_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    if (kind == FileRenameInfo)
        info->ReplaceIfExists = TRUE;
    else
        info->Flags = flags;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(char16_t));
    std::memcpy(info->FileName, to.data(), info->FileNameLength);
    if (!SetFileInformationByHandle(file, kind, info, static_cast<DWORD>(buffer.size())))
        return GetLastError();
    return ERROR_SUCCESS;
}

// FileRenameInfoEx, which these headers declare for newer targets only.
constexpr auto renameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

} // namespace

struct Target::State {
    Kind kind = Other;
    std::u16string given;
    bool lookedAt = false; // Other: by the name as given, never opened
    Handle file;           // what the lookup found or made, while it is open
    DWORD access = 0;      // what `file` is open for
    FileId id;
    DWORD attributes = 0;
    std::u16string name; // File: its real name (\\?\...), where the replacement goes
    bool made = false;
    std::string notWritable;
    PSECURITY_DESCRIPTOR security = nullptr; // with its DACL, where the system lets read it

    ~State()
    {
        // A made file that nothing took the place of goes again.
        if (made && (file.valid() || reopen().empty())) {
            FILE_DISPOSITION_INFO gone{TRUE};
            SetFileInformationByHandle(file.handle, FileDispositionInfo, &gone, sizeof gone);
        }
        if (security != nullptr)
            LocalFree(security);
    }

    // Opens the name as given: the system's error, or ERROR_SUCCESS.
    DWORD open(DWORD disposition)
    {
        // READ_CONTROL for the DACL a replacement keeps, where the system lets.
        access = FILE_READ_ATTRIBUTES | READ_CONTROL | (disposition == CREATE_NEW ? DELETE : 0);
        for (;;) {
            const HANDLE opened =
                CreateFileW(wide(given), access, shareAll, nullptr, disposition, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            const DWORD error = GetLastError();
            file.reset(opened);
            if (file.valid())
                return ERROR_SUCCESS;
            if (error != ERROR_ACCESS_DENIED || (access & READ_CONTROL) == 0)
                return error;
            access &= ~DWORD{READ_CONTROL};
        }
    }

    // The file found, open again by its real name as it was: where this
    // process's handle had to be closed for the replacement to take its
    // name. The reason where it cannot be, or nothing.
    std::string reopen()
    {
        file.close();
        file.reset(CreateFileW(wide(name), access, shareAll, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file.valid())
            return windowsErrorMessage(GetLastError());
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(file.handle, &info) && idOf(info) == id)
            return {};
        file.close();
        return "another file has taken its place";
    }
};

Target::Target(const std::string& path) : state(new State)
{
    State& s = *state;
    s.given = utf8ToUtf16(path);
    // A \\?\ name is the system's own and used as given: normalised, "a.png."
    // would become "a.png", another file.
    const bool verbatim = startsWith(s.given, u"\\\\?\\");
    const std::u16string full = verbatim ? s.given : fullPathOf(s.given);
    // Devices, pipes and mailslots are not opened to be looked at: opening a
    // pipe takes one of its instances, and opening a serial port may reset
    // what hangs on it.
    if (!isFileSystemPath(full))
        return;
    s.lookedAt = true;
    // The system follows links by its own rules. Where no file is there, it
    // makes one through the same name; one made meanwhile by another is
    // looked up again.
    for (int round = 0;; ++round) {
        DWORD error = s.open(OPEN_EXISTING);
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            error = s.open(CREATE_NEW);
            s.made = error == ERROR_SUCCESS;
        }
        if (error == ERROR_SUCCESS)
            break;
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || round == 2)
            throw FileNotWritten(windowsErrorMessage(error));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(s.file.handle, &info))
        throw FileNotWritten(windowsErrorMessage(GetLastError()));
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw FileNotWritten("it is a folder");
    s.id = idOf(info);
    if (GetFileType(s.file.handle) != FILE_TYPE_DISK)
        return;
    s.kind = File;
    s.attributes = info.dwFileAttributes;
    s.name = finalNameOf(s.file.handle, s.id).value_or(verbatimOf(full));
    if ((s.access & READ_CONTROL) == 0 || GetSecurityInfo(s.file.handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                              nullptr, nullptr, nullptr, nullptr, &s.security) != ERROR_SUCCESS)
        s.security = nullptr;
    if (s.made)
        return;
    // The attribute first: a process that may write anything (root under
    // wine) is still kept from a read-only file.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        s.notWritable = windowsErrorMessage(ERROR_ACCESS_DENIED);
    } else {
        const Handle writable(ReOpenFile(s.file.handle, FILE_WRITE_DATA, shareAll, 0));
        if (!writable.valid() && GetLastError() == ERROR_ACCESS_DENIED)
            s.notWritable = windowsErrorMessage(ERROR_ACCESS_DENIED);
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
    return state->kind == File && !state->made && isLoadedModule(state->id);
}

const std::string& Target::notWritable() const
{
    return state->notWritable;
}

void Target::keep()
{
    state->made = false;
}

void Target::writeThrough(const FileContent&)
{
    // No name leads to a descriptor of this process on Windows.
    throw FileNotWritten(windowsErrorMessage(ERROR_NOT_SUPPORTED));
}

void Target::writeInPlace(const FileContent& content)
{
    State& s = *state;
    Handle file;
    if (!s.lookedAt) {
        file.reset(CreateFileW(wide(s.given), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr));
    } else {
        if (!s.file.valid()) {
            const std::string reason = s.reopen();
            if (!reason.empty())
                throw FileNotWritten(reason);
        }
        // The file found, emptied here: opened with CREATE_ALWAYS it would
        // lose its attributes, and a hidden or system file refuses that.
        file.reset(ReOpenFile(s.file.handle, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
    }
    if (!file.valid())
        throw FileNotWritten(windowsErrorMessage(GetLastError()));
    if (GetFileType(file.handle) == FILE_TYPE_DISK && !SetEndOfFile(file.handle))
        throw FileNotWritten(windowsErrorMessage(GetLastError()));
    writeTo(file.handle, content);
    const HANDLE written = std::exchange(file.handle, INVALID_HANDLE_VALUE);
    if (!CloseHandle(written))
        throw FileNotWritten(windowsErrorMessage(GetLastError()));
}

struct TemporaryFile::State {
    Target::State& target;
    Handle file;
    std::u16string name; // while the file is there under it
};

TemporaryFile::TemporaryFile(Target& target) : state(new State{*target.state, {}, {}}) {}

TemporaryFile::~TemporaryFile()
{
    remove();
}

Attempt TemporaryFile::create(const std::string& name)
{
    const Target::State& target = state->target;
    const std::u16string path = folderOf(target.name) + utf8ToUtf16(name);
    OwnerOnly security;
    if (security.error != ERROR_SUCCESS)
        return {Attempt::Failed, windowsErrorMessage(security.error)};
    // Open for deleting and renaming from the start: the DACL it gets may
    // not allow that later.
    state->file.reset(CreateFileW(wide(path), GENERIC_WRITE | DELETE | WRITE_DAC, 0,
        security.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!state->file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return {Attempt::Exists, windowsErrorMessage(error)};
        return {outcomeOf(error), windowsErrorMessage(error)};
    }
    state->name = path;
    // What a replacement keeps, where the system lets: the attributes, and
    // the DACL as it is, inherited entries and protection included (else it
    // stays its owner's alone).
    if ((target.attributes & keptAttributes) != 0) {
        FILE_BASIC_INFO basic{}; // times of 0 stay as they are
        basic.FileAttributes = target.attributes & keptAttributes;
        SetFileInformationByHandle(state->file.handle, FileBasicInfo, &basic, sizeof basic);
    }
    if (target.security != nullptr)
        SetKernelObjectSecurity(state->file.handle, DACL_SECURITY_INFORMATION, target.security);
    return {};
}

void TemporaryFile::write(const FileContent& content)
{
    writeTo(state->file.handle, content);
}

Attempt TemporaryFile::replace()
{
    Target::State& target = state->target;
    // With POSIX semantics, where the file system has them (NTFS on Windows
    // 10), the name passes to the new file while the old one is open, here
    // as well as elsewhere.
    DWORD error = renameOnto(state->file.handle, target.name, renameInfoEx,
        FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS);
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
        // Without, a file open anywhere is not replaced: the lookup's handle
        // is closed meanwhile, and the file opened again where it stays.
        target.file.close();
        error = renameOnto(state->file.handle, target.name, FileRenameInfo, 0);
    }
    if (error != ERROR_SUCCESS) {
        // Refused for want of permission, for a file another program holds
        // open, a loaded program file: it may still be written in place,
        // where the system lets.
        const Attempt::Outcome outcome = error == ERROR_SHARING_VIOLATION ? Attempt::Refused : outcomeOf(error);
        return {outcome, windowsErrorMessage(error)};
    }
    state->name.clear();
    state->file.close();
    return {};
}

std::string TemporaryFile::remove()
{
    if (state->name.empty())
        return {};
    const std::u16string name = std::move(state->name);
    state->name.clear();
    FILE_DISPOSITION_INFO gone{TRUE};
    const bool removed = SetFileInformationByHandle(state->file.handle, FileDispositionInfo, &gone, sizeof gone);
    const DWORD error = GetLastError();
    state->file.close();
    if (removed)
        return {};
    return "the temporary file " + shownName(name) + " is left behind (" + windowsErrorMessage(error) + ")";
}

} // namespace vxhost::whole_file
