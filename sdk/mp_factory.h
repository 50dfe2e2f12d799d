// The module file's factory and its registry of creators, keyed by
// (subtype, module ID). Filled by static initialisers while the file loads,
// read afterwards.
#pragma once

#include "mp_interfaces.h"
#include "mp_object.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

using MpCreateFunc = gmpi::IMpUnknown* (*)();

class MpFactory final : public gmpi::IMpFactory2, public IMpRegistrationOrder {
public:
    // gmpi::IMpUnknown
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override;
    int32_t holdReference() override { return ++refCount; }
    int32_t dropReference() override { return --refCount; } // static lifetime

    // gmpi::IMpFactory / IMpFactory2
    int32_t makeInstance(const char16_t* moduleId, int32_t subtype, gmpi::IMpUnknown* host, void** returnInterface) override;
    int32_t describeSdk(int32_t* returnVersion) override;
    int32_t makeUnboundInstance(const char16_t* moduleId, int32_t subtype, void** returnInterface) override;
    int32_t describeModule(int32_t index, int32_t* returnSubtype, const char16_t** returnId) override;

    // IMpRegistrationOrder
    int32_t describeRegistration(int32_t n, int32_t* returnSubtype, const char16_t** returnId) override;

    // Enters a creator; a key that is already present stays unchanged.
    // Returns true when the key was added.
    bool addCreator(int32_t subtype, const char16_t* moduleId, MpCreateFunc creator);

private:
    struct Entry {
        MpCreateFunc creator;
        int32_t order;
    };
    // Orders keys by subtype, then by ID; also compares a key with a
    // (subtype, ID view) so that a lookup copies no ID.
    struct KeyOrder {
        using is_transparent = void;
        using View = std::pair<int32_t, std::u16string_view>;
        static View view(const std::pair<int32_t, std::u16string>& key) { return {key.first, key.second}; }
        static View view(const View& key) { return key; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            return view(a) < view(b);
        }
    };
    gmpi::IMpUnknown* create(const char16_t* moduleId, int32_t subtype, int32_t* result);

    std::map<std::pair<int32_t, std::u16string>, Entry, KeyOrder> registry;
    int32_t refCount = 1;
};

// The file's one factory, made on first use.
MpFactory* theFactory();

// Called by each module's static initialiser; answers false (0).
int32_t registerModuleCreator(int32_t subtype, const char16_t* moduleId, MpCreateFunc creator);

#if defined(_WIN32)
#define MP_EXPORT extern "C" __declspec(dllexport)
#else
#define MP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

MP_EXPORT int32_t MP_GetFactory(void** returnInterface);
