#include "module_file.h"
#include "text.h"

#include <windows.h>

namespace vxhost {
namespace {

class WindowsLibrary final : public SharedLibrary {
public:
    explicit WindowsLibrary(HMODULE h) : handle(h) {}
    ~WindowsLibrary() override { FreeLibrary(handle); }
    void* symbol(const char* name) override { return reinterpret_cast<void*>(GetProcAddress(handle, name)); }

private:
    HMODULE handle;
};

std::string systemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text;
    if (length > 0 && buffer != nullptr)
        text.assign(reinterpret_cast<const char16_t*>(buffer), length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
        text.pop_back();
    return text.empty() ? "cannot load (error " + std::to_string(code) + ")" : utf16ToUtf8(text);
}

} // namespace

std::unique_ptr<SharedLibrary> openSharedLibrary(const std::string& path, std::string& error)
{
    // A bare file name would make LoadLibraryW search the DLL path; a
    // module file is always named by its location.
    const std::string located = path.find_first_of("/\\") == std::string::npos ? ".\\" + path : path;
    const std::u16string wide = utf8ToUtf16(located);
    // A file that cannot be loaded is reported here, not in a dialog box.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE handle = LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
    const DWORD code = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (handle == nullptr) {
        error = systemMessage(code);
        return nullptr;
    }
    return std::make_unique<WindowsLibrary>(handle);
}

} // namespace vxhost
