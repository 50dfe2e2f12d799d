#include "module_file.h"
#include "system_message.h"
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
        error = windowsErrorMessage(code);
        return nullptr;
    }
    return std::make_unique<WindowsLibrary>(handle);
}

} // namespace vxhost
