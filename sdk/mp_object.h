// What the SDK's objects share: the reference count, findInterface over a
// table of faces, the host interfaces a module asks for when it is bound,
// and the pin introspection over a pin map.
#pragma once

#include "mp_interfaces.h"

#include <initializer_list>
#include <iterator>
#include <map>

// A module object's reference count: 1 at creation; the object deletes
// itself when the count falls to 0.
class ReferenceCount {
public:
    int32_t hold() { return ++count; }

    // Drops one reference and deletes the object at 0; answers the count left.
    template <class Object>
    int32_t drop(Object* object)
    {
        const int32_t remaining = --count;
        if (remaining == 0)
            delete object;
        return remaining;
    }

private:
    int32_t count = 1;
};

// One of the host's interfaces, asked for at binding and held (one
// reference) until it is replaced or the module goes.
template <class Face>
class HostLink {
public:
    HostLink() = default;
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;
    ~HostLink()
    {
        if (face != nullptr)
            face->dropReference();
    }

    // Asks the host for the interface and keeps it in place of the one held
    // before; 0, or -2 when there is no host or it lacks the interface (the
    // one held before then stays).
    int32_t query(gmpi::IMpUnknown* host, const gmpi::MpGuid& iid)
    {
        if (host == nullptr)
            return gmpi::MP_NOSUPPORT;
        void* found = nullptr;
        if (host->findInterface(iid, &found) != gmpi::MP_OK || found == nullptr)
            return gmpi::MP_NOSUPPORT;
        if (face != nullptr)
            face->dropReference();
        face = static_cast<Face*>(found);
        return gmpi::MP_OK;
    }

    // Null until a query succeeded.
    Face* get() const { return face; }
    Face* operator->() const { return face; }

private:
    Face* face = nullptr;
};

// One face of an object and the interface identifier it answers to.
struct FaceEntry {
    gmpi::MpGuid iid;
    gmpi::IMpUnknown* face;
};

// findInterface over an object's table of faces: hands out the face that
// answers to the identifier, with a new reference (0); -2 when none does,
// -1 for a null out pointer.
inline int32_t handOutFace(const gmpi::MpGuid& iid, void** returnInterface, std::initializer_list<FaceEntry> faces)
{
    if (returnInterface == nullptr)
        return gmpi::MP_FAIL;
    *returnInterface = nullptr;
    for (const FaceEntry& entry : faces) {
        if (entry.iid == iid) {
            *returnInterface = entry.face;
            entry.face->holdReference();
            return gmpi::MP_OK;
        }
    }
    return gmpi::MP_NOSUPPORT;
}

// IMpPinIntrospection's describePin over a base's pins by index: the n-th
// pin in index order, with its index, data type code and direction; -1
// when there is no n-th pin.
template <class Pin>
int32_t describeMappedPin(const std::map<int32_t, Pin*>& pins, int32_t n, int32_t* returnIndex,
    int32_t* returnDataType, int32_t* returnDirection)
{
    if (n < 0 || static_cast<size_t>(n) >= pins.size())
        return gmpi::MP_FAIL;
    auto it = std::next(pins.begin(), n);
    if (returnIndex != nullptr)
        *returnIndex = it->first;
    if (returnDataType != nullptr)
        *returnDataType = it->second->dataType();
    if (returnDirection != nullptr)
        *returnDirection = it->second->direction();
    return gmpi::MP_OK;
}
