// Interface identifiers a host may ask a module for, plus a made-up one.
#pragma once

#include "mp_interfaces.h"

#include <array>

namespace vxfuzz {

inline constexpr gmpi::MpGuid unknownIid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

inline constexpr std::array<gmpi::MpGuid, 16> knownIids = {
    gmpi::MP_IID_UNKNOWN, gmpi::MP_IID_FACTORY, gmpi::MP_IID_FACTORY2, gmpi::MP_IID_PLUGIN,
    gmpi::MP_IID_PLUGIN2, gmpi::MP_IID_AUDIO_HOST, gmpi::MP_IID_GUI_PLUGIN, gmpi::MP_IID_GUI_PLUGIN2,
    gmpi::MP_IID_GUI_PLUGIN2B, gmpi::MP_IID_GUI_HOST, gmpi::MP_IID_GUI_HOST2, gmpi::MP_IID_COMPOSITED_HOST,
    MP_IID_OLD_SCHOOL_INIT, SE_IID_GRAPHICS_COMPOSITED, MP_IID_PIN_INTROSPECTION, unknownIid,
};

} // namespace vxfuzz
