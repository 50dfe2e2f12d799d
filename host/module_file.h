// A module file loaded the way a host loads one: through the platform's
// loader and the exported MP_GetFactory.
#pragma once

#include "mp_interfaces.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vxhost {

struct PinInfo {
    int32_t index;
    int32_t dataType;
    int32_t direction; // gmpi::MP_IN, MP_OUT, or MP_DIR_NONE for GUI pins
};

struct ModuleEntry {
    int32_t subtype;
    std::u16string id;
    std::vector<PinInfo> pins; // as the module reports them after construction
};

// Platform loader behind a small interface (dlopen here, LoadLibraryW on Windows).
class SharedLibrary {
public:
    virtual ~SharedLibrary() = default;
    virtual void* symbol(const char* name) = 0;
};
// Null with a message in error when the file cannot be loaded.
std::unique_ptr<SharedLibrary> openSharedLibrary(const std::string& path, std::string& error);

// A module file that cannot be used: what() names the file, reason() says
// only what went wrong.
class ModuleFileError : public std::runtime_error {
public:
    ModuleFileError(const std::string& path, const std::string& why)
        : std::runtime_error("module file " + path + ": " + why), reasonText(why) {}
    const std::string& reason() const { return reasonText; }

private:
    std::string reasonText;
};

class ModuleFile {
public:
    // Loads the file and takes its factory; throws ModuleFileError.
    explicit ModuleFile(const std::string& path);
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    gmpi::IMpFactory2* factory() const { return factoryFace; }

    // Every registered module in registry order, with its pin layout.
    std::vector<ModuleEntry> modules() const;
    // Subtype under which an ID is registered, -1 when absent.
    int32_t subtypeOf(const std::u16string& id) const;
    // (subtype, ID) of every registration in the order the file made them
    // while it loaded; empty when its factory cannot tell.
    std::vector<std::pair<int32_t, std::u16string>> registrations() const;

private:
    std::unique_ptr<SharedLibrary> library;
    gmpi::IMpFactory2* factoryFace = nullptr;
};

// Pin layout of a live module object, through the SDK's introspection face.
std::vector<PinInfo> pinLayout(gmpi::IMpUnknown* module);

// Host-side reference holder for any interface.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : ptr(p) {}
    ~Ref() { reset(); }
    Ref(Ref&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other) {
            reset();
            ptr = other.ptr;
            other.ptr = nullptr;
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    void reset()
    {
        if (ptr != nullptr)
            ptr->dropReference();
        ptr = nullptr;
    }
    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    T* ptr = nullptr;
};

// findInterface into a Ref; empty when the interface is not available.
template <class T>
Ref<T> query(gmpi::IMpUnknown* object, const gmpi::MpGuid& iid)
{
    void* face = nullptr;
    if (object == nullptr || object->findInterface(iid, &face) != gmpi::MP_OK || face == nullptr)
        return Ref<T>();
    return Ref<T>(static_cast<T*>(face));
}

} // namespace vxhost
