// The faces a session asks a module for at random (known interface
// identifiers and a made-up one), each holding one reference until the
// session drops it or ends.
#pragma once

#include "fuzz_input.h"
#include "known_ids.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxfuzz {

class HeldFaces {
public:
    // Asks the module for an interface picked by the input; the result code
    // and the face handed out must agree.
    void query(FuzzInput& input, gmpi::IMpUnknown* module)
    {
        const gmpi::MpGuid& iid = knownIids[input.pick(knownIids.size())];
        void* face = reinterpret_cast<void*>(uintptr_t{1});
        const int32_t found = module->findInterface(iid, &face);
        checkResult("findInterface", found);
        if ((found == gmpi::MP_OK) != (face != nullptr))
            violated("findInterface result and interface disagree", found);
        if (face != nullptr)
            faces.push_back(static_cast<gmpi::IMpUnknown*>(face));
    }

    // Drops the reference of one held face picked by the input.
    void dropOne(FuzzInput& input)
    {
        if (faces.empty())
            return;
        const size_t n = input.pick(faces.size());
        faces[n]->dropReference();
        faces.erase(faces.begin() + static_cast<std::ptrdiff_t>(n));
    }

    // At the end of a session: drops every reference still held.
    void dropAll()
    {
        for (gmpi::IMpUnknown* face : faces)
            face->dropReference();
        faces.clear();
    }

private:
    std::vector<gmpi::IMpUnknown*> faces;
};

} // namespace vxfuzz
