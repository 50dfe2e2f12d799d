/*
 * Loads a module library, takes its factory interface and lists the modules it registers. The
 * constructor opens the library, calls its exported MP_GetFactory, asks the returned object for
 * IMpFactory2 and keeps that reference in factoryFace. The destructor body drops factoryFace
 * before the library member is destroyed, so the library's code is still loaded for that call.
 * modules and subtypeOf walk describeModule by index until it fails, and registrations walks an
 * optional registration-order interface the same way. pinLayout reads pins from a live object
 * through an optional introspection interface.
 */
#include "module_file.h"


namespace vxhost {

using GetFactoryFunc = int32_t (*)(void**);

ModuleFile::ModuleFile(const std::string& path)
{
    std::string error;
    library = openSharedLibrary(path, error);
    if (!library)
        throw ModuleFileError(path, "cannot load: " + error);
    auto getFactory = reinterpret_cast<GetFactoryFunc>(library->symbol("MP_GetFactory"));
    if (getFactory == nullptr)
        throw ModuleFileError(path, "exports no MP_GetFactory");
    void* unknown = nullptr;
    // MP_OK alone is not enough: a null object is also refused.
    if (getFactory(&unknown) != gmpi::MP_OK || unknown == nullptr)
        throw ModuleFileError(path, "MP_GetFactory failed");
    auto* factoryUnknown = static_cast<gmpi::IMpUnknown*>(unknown);
    void* face = nullptr;
    const int32_t found = factoryUnknown->findInterface(gmpi::MP_IID_FACTORY2, &face);
    // The factory object is released whether or not IMpFactory2 was found; face is kept as its own
    // reference, which the destructor drops.
    factoryUnknown->dropReference();
    if (found != gmpi::MP_OK || face == nullptr)
        throw ModuleFileError(path, "its factory lacks IMpFactory2");
    factoryFace = static_cast<gmpi::IMpFactory2*>(face);
}

ModuleFile::~ModuleFile()
{
    if (factoryFace != nullptr)
        factoryFace->dropReference();
}

std::vector<PinInfo> pinLayout(gmpi::IMpUnknown* module)
{
    std::vector<PinInfo> pins;
    auto introspection = query<IMpPinIntrospection>(module, MP_IID_PIN_INTROSPECTION);
    if (!introspection)
        return pins;
    const int32_t count = introspection->pinCount();
    for (int32_t n = 0; n < count; ++n) {
        PinInfo pin{};
        // A pin that describePin refuses is skipped, so the result may hold fewer entries than
        // pinCount.
        if (introspection->describePin(n, &pin.index, &pin.dataType, &pin.direction) == gmpi::MP_OK)
            pins.push_back(pin);
    }
    return pins;
}

std::vector<ModuleEntry> ModuleFile::modules() const
{
    std::vector<ModuleEntry> entries;
    for (int32_t i = 0;; ++i) {
        int32_t subtype = 0;
        const char16_t* id = nullptr;
        if (factoryFace->describeModule(i, &subtype, &id) != gmpi::MP_OK || id == nullptr)
            break;
        ModuleEntry entry{subtype, id, {}};
        void* object = nullptr;
        // A module that cannot be made is still listed, with no pins; the Ref drops the instance
        // once its layout is read.
        if (factoryFace->makeUnboundInstance(id, subtype, &object) == gmpi::MP_OK && object != nullptr) {
            Ref<gmpi::IMpUnknown> module(static_cast<gmpi::IMpUnknown*>(object));
            entry.pins = pinLayout(module.get());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

int32_t ModuleFile::subtypeOf(const std::u16string& id) const
{
    // Searches in index order, so an ID registered twice yields the first subtype found.
    for (int32_t i = 0;; ++i) {
        int32_t subtype = 0;
        const char16_t* registered = nullptr;
        if (factoryFace->describeModule(i, &subtype, &registered) != gmpi::MP_OK || registered == nullptr)
            return -1;
        // Compares contents, not pointers, reading registered up to its null character.
        if (id == registered)
            return subtype;
    }
}

std::vector<std::pair<int32_t, std::u16string>> ModuleFile::registrations() const
{
    std::vector<std::pair<int32_t, std::u16string>> result;
    auto order = query<IMpRegistrationOrder>(factoryFace, MP_IID_REGISTRATION_ORDER);
    if (!order)
        return result;
    // Stops at the first failed or null entry.
    for (int32_t n = 0;; ++n) {
        int32_t subtype = 0;
        const char16_t* id = nullptr;
        if (order->describeRegistration(n, &subtype, &id) != gmpi::MP_OK || id == nullptr)
            break;
        result.emplace_back(subtype, id);
    }
    return result;
}

} // namespace vxhost
