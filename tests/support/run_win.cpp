/*
 * Runs vxhost through CreateProcessW, with a command line built from UTF-8 arguments and standard
 * input from NUL. Standard output and error go into two delete-on-close temporary files, which are
 * read back only after the process has ended. There is no Restrictions form here.
 */
#include "test_support.h"
#include "text.h"

#include <windows.h>

#include <stdexcept>

namespace vxtest {
namespace {

std::wstring widen(const std::string& utf8)
{
    const std::u16string text = vxhost::utf8ToUtf16(utf8);
    // Both char16_t and wchar_t hold UTF-16 units on Windows, so the units are copied one for one.
    return std::wstring(text.begin(), text.end());
}

// Appends one argument quoted so that the C runtime's and
// CommandLineToArgvW's parsing give it back unchanged.
void appendArgument(std::wstring& line, const std::wstring& arg)
{
    if (!line.empty())
        line += L' ';
    // An empty argument takes the quoted path, so it becomes "" and is not lost.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    // Backslashes are held back until the next character is known: before a quote there are 2n+1
    // of them, before anything else n, so a\"b becomes "a\\\"b".
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// An anonymous file the child writes to; deleted when closed.
HANDLE inheritableTempFile()
{
    wchar_t dir[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    // GetTempFileNameW with 0 makes a file with a unique name; CreateFileW then reopens it with
    // CREATE_ALWAYS.
    if (GetTempPathW(MAX_PATH + 1, dir) == 0 || GetTempFileNameW(dir, L"vxt", 0, path) == 0)
        throw std::runtime_error("no temporary file");
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create a temporary file");
    return file;
}

// The file's whole content, with the C runtime's CRLF line ends made LF.
std::string readBack(HANDLE file)
{
    std::string text;
    // The child's inherited handle shares the file pointer, which its writes left at the end.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char chunk[4096];
    DWORD n = 0;
    while (ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0)
        text.append(chunk, n);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

unsigned long processId()
{
    return GetCurrentProcessId();
}

CommandResult runVxhost(const std::vector<std::string>& args)
{
    const std::wstring program = widen(VXHOST_PATH);
    std::wstring line;
    appendArgument(line, program);
    for (const std::string& a : args)
        appendArgument(line, widen(a));

    HANDLE out = inheritableTempFile();
    HANDLE err = inheritableTempFile();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // With NUL as standard input, vxhost never waits on the console for input.
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // Handle inheritance must be on for the three handles in STARTUPINFOW to reach the child.
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                        &startup, &process);
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    if (!started) {
        CloseHandle(out);
        CloseHandle(err);
        throw std::runtime_error("cannot start vxhost");
    }
    // The wait has no time limit; output goes to files, so no full buffer can stall the child
    // before it ends.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // An exception code (a crash) counts as no exit status, as a signal does.
    CommandResult result{code >= 0xC0000000u ? -1 : static_cast<int>(code), readBack(out), readBack(err)};
    // Closing the last handle deletes each file.
    CloseHandle(out);
    CloseHandle(err);
    return result;
}

} // namespace vxtest
