/*
 * Adds the composited drawing face to MpGuiBase: lookup answers ISeGraphicsComposited first, and
 * binding also needs ICompositedHost.
 */
#include "mp_gui_gfx.h"

#include <algorithm>

int32_t SeGuiCompositedGfxBase::findInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    if (iid == SE_IID_GRAPHICS_COMPOSITED)
        return handOutFace(iid, returnInterface, {{SE_IID_GRAPHICS_COMPOSITED, static_cast<ISeGraphicsComposited*>(this)}});
    return MpGuiBase::findInterface(iid, returnInterface);
}

int32_t SeGuiCompositedGfxBase::bindHost(gmpi::IMpUnknown* host)
{
    if (MpGuiBase::bindHost(host) != gmpi::MP_OK)
        return gmpi::MP_FAIL;
    // Asked only after the base bind succeeds; failing here does not undo that bind.
    if (compositedHost.query(host, gmpi::MP_IID_COMPOSITED_HOST) != gmpi::MP_OK)
        return gmpi::MP_FAIL;
    return gmpi::MP_OK;
}

int32_t SeGuiCompositedGfxBase::measureSize(gmpi::MpSize offered, gmpi::MpSize* returnDesired)
{
    if (returnDesired == nullptr)
        return gmpi::MP_FAIL;
    // Offered 200 by 10 gives 100 by 15.
    returnDesired->width = std::clamp(offered.width, 15, 100);
    returnDesired->height = std::clamp(offered.height, 15, 100);
    return gmpi::MP_OK;
}

void SeGuiCompositedGfxBase::requestRedraw()
{
    // Before a successful bind there is no host, so nothing is requested.
    if (compositedHost.get() != nullptr)
        compositedHost->invalidateArea(nullptr);
}
