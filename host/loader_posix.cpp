#include "module_file.h"

#include <dlfcn.h>

namespace vxhost {
namespace {

class PosixLibrary final : public SharedLibrary {
public:
    explicit PosixLibrary(void* h) : handle(h) {}
    ~PosixLibrary() override { dlclose(handle); }
    void* symbol(const char* name) override { return dlsym(handle, name); }

private:
    void* handle;
};

} // namespace

std::unique_ptr<SharedLibrary> openSharedLibrary(const std::string& path, std::string& error)
{
    // A path without a slash would make dlopen search the library path;
    // a module file is always named by its location.
    const std::string located = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(located.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror names the file first; the caller names it already.
        const char* message = dlerror();
        error = message != nullptr ? message : "cannot load";
        if (error.rfind(located + ": ", 0) == 0)
            error.erase(0, located.size() + 2);
        return nullptr;
    }
    return std::make_unique<PosixLibrary>(handle);
}

} // namespace vxhost
