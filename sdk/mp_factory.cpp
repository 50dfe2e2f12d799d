/*
 * The module file's single factory. Static initialisers enter creators through
 * registerModuleCreator into a registry keyed by (subtype, ID). The host reaches the factory
 * through MP_GetFactory, and makeInstance or makeUnboundInstance look up and run a creator.
 * makeInstance also binds the new object to the host when the object offers the initialisation
 * face. describeModule walks the entries in key order, while describeRegistration finds them by
 * the order in which they were entered. Exceptions from creators and binding are caught, so none
 * crosses the interface.
 */
#include "mp_factory.h"

#include <iterator>
#include <new>

namespace {
constexpr int32_t sdkVersion = 3;
}

MpFactory* theFactory()
{
    // A function-local static is constructed on the first call, so creators registered from static
    // initialisers in any translation unit find it ready whatever the initialisation order.
    static MpFactory factory;
    return &factory;
}

int32_t registerModuleCreator(int32_t subtype, const char16_t* moduleId, MpCreateFunc creator)
{
    theFactory()->addCreator(subtype, moduleId, creator);
    return 0;
}

MP_EXPORT int32_t MP_GetFactory(void** returnInterface)
{
    if (returnInterface == nullptr)
        return gmpi::MP_FAIL;
    MpFactory* factory = theFactory();
    // The hold is taken before the pointer is handed out; the static factory's count is only ever
    // decremented by dropReference, never freed.
    factory->holdReference();
    *returnInterface = static_cast<gmpi::IMpUnknown*>(static_cast<gmpi::IMpFactory2*>(factory));
    return gmpi::MP_OK;
}

bool MpFactory::addCreator(int32_t subtype, const char16_t* moduleId, MpCreateFunc creator)
{
    if (moduleId == nullptr || creator == nullptr)
        return false;
    // The order is the registry size before insertion, so the first entry gets 0 and the next 1. A
    // rejected duplicate does not grow the map, so with three calls where the second repeats the
    // first key, the two kept entries get 0 and 1.
    const Entry entry{creator, static_cast<int32_t>(registry.size())};
    return registry.emplace(std::make_pair(subtype, std::u16string(moduleId)), entry).second;
}

int32_t MpFactory::findInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    // One IMpUnknown pointer, taken through IMpFactory2, answers all three factory IIDs, so every
    // query returns the same identity.
    gmpi::IMpUnknown* main = static_cast<gmpi::IMpFactory2*>(this);
    return handOutFace(iid, returnInterface,
        {
            {gmpi::MP_IID_UNKNOWN, main},
            {gmpi::MP_IID_FACTORY, main},
            {gmpi::MP_IID_FACTORY2, main},
            {MP_IID_REGISTRATION_ORDER, static_cast<IMpRegistrationOrder*>(this)},
        });
}

gmpi::IMpUnknown* MpFactory::create(const char16_t* moduleId, int32_t subtype, int32_t* result)
{
    *result = gmpi::MP_NOSUPPORT;
    if (moduleId == nullptr)
        return nullptr;
    // Looked up without allocating: running out of memory here would throw
    // outside the guard below.
    auto it = registry.find(KeyOrder::View{subtype, moduleId});
    if (it == registry.end())
        return nullptr;
    gmpi::IMpUnknown* object = nullptr;
    try {
        // A throwing creator is treated like one that returns null: the caller gets MP_FAIL.
        object = it->second.creator();
    } catch (...) {
        object = nullptr;
    }
    *result = object != nullptr ? gmpi::MP_OK : gmpi::MP_FAIL;
    return object;
}

int32_t MpFactory::makeInstance(const char16_t* moduleId, int32_t subtype, gmpi::IMpUnknown* host, void** returnInterface)
{
    if (returnInterface == nullptr)
        return gmpi::MP_FAIL;
    *returnInterface = nullptr;
    int32_t result = gmpi::MP_OK;
    gmpi::IMpUnknown* object = create(moduleId, subtype, &result);
    // Passes on create's answer: MP_NOSUPPORT for a null or unknown ID, MP_FAIL when the creator
    // failed.
    if (object == nullptr)
        return result;

    // Subtypes 0 and 1 are bound here; a subtype-2 module has no such face
    // and is bound by the host's own call.
    void* init = nullptr;
    if (object->findInterface(MP_IID_OLD_SCHOOL_INIT, &init) == gmpi::MP_OK && init != nullptr) {
        auto* initialisation = static_cast<IoldSchoolInitialisation*>(init);
        int32_t bound = gmpi::MP_FAIL;
        try {
            bound = initialisation->bindHost(host);
        } catch (...) {
            bound = gmpi::MP_FAIL;
        }
        // findInterface handed out a held reference, so it is dropped whether or not binding
        // succeeded.
        initialisation->dropReference();
        if (bound != gmpi::MP_OK) {
            // A failed bind releases the new object, and the caller receives null.
            object->dropReference();
            return gmpi::MP_FAIL;
        }
    }
    *returnInterface = object;
    return gmpi::MP_OK;
}

int32_t MpFactory::makeUnboundInstance(const char16_t* moduleId, int32_t subtype, void** returnInterface)
{
    if (returnInterface == nullptr)
        return gmpi::MP_FAIL;
    int32_t result = gmpi::MP_OK;
    *returnInterface = create(moduleId, subtype, &result);
    // The object is left unbound, for the host to bind itself.
    return result;
}

int32_t MpFactory::describeSdk(int32_t* returnVersion)
{
    if (returnVersion == nullptr)
        return gmpi::MP_FAIL;
    *returnVersion = sdkVersion;
    return gmpi::MP_OK;
}

int32_t MpFactory::describeModule(int32_t index, int32_t* returnSubtype, const char16_t** returnId)
{
    if (index < 0 || static_cast<size_t>(index) >= registry.size())
        return gmpi::MP_NOSUPPORT;
    // The index counts in key order (subtype, then ID), not registration order; std::next walks
    // the map linearly.
    auto it = std::next(registry.begin(), index);
    if (returnSubtype != nullptr)
        *returnSubtype = it->first.first;
    if (returnId != nullptr)
        *returnId = it->first.second.c_str();
    return gmpi::MP_OK;
}

int32_t MpFactory::describeRegistration(int32_t n, int32_t* returnSubtype, const char16_t** returnId)
{
    // A linear search for the stored order, so n = 1 finds the second entry added.
    for (const auto& [key, entry] : registry) {
        if (entry.order != n)
            continue;
        if (returnSubtype != nullptr)
            *returnSubtype = key.first;
        if (returnId != nullptr)
            *returnId = key.second.c_str();
        return gmpi::MP_OK;
    }
    return gmpi::MP_NOSUPPORT;
}
