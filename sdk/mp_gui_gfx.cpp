#include "mp_gui_gfx.h"

#include <algorithm>

SeGuiCompositedGfxBase::~SeGuiCompositedGfxBase()
{
    if (compositedHost != nullptr)
        compositedHost->dropReference();
}

int32_t SeGuiCompositedGfxBase::findInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    if (returnInterface != nullptr && iid == SE_IID_GRAPHICS_COMPOSITED) {
        *returnInterface = static_cast<ISeGraphicsComposited*>(this);
        holdReference();
        return gmpi::MP_OK;
    }
    return MpGuiBase::findInterface(iid, returnInterface);
}

int32_t SeGuiCompositedGfxBase::bindHost(gmpi::IMpUnknown* host)
{
    if (MpGuiBase::bindHost(host) != gmpi::MP_OK)
        return gmpi::MP_FAIL;
    void* face = nullptr;
    if (host->findInterface(gmpi::MP_IID_COMPOSITED_HOST, &face) != gmpi::MP_OK || face == nullptr)
        return gmpi::MP_FAIL;
    if (compositedHost != nullptr)
        compositedHost->dropReference();
    compositedHost = static_cast<gmpi::ICompositedHost*>(face);
    return gmpi::MP_OK;
}

int32_t SeGuiCompositedGfxBase::measureSize(gmpi::MpSize offered, gmpi::MpSize* returnDesired)
{
    if (returnDesired == nullptr)
        return gmpi::MP_FAIL;
    returnDesired->width = std::clamp(offered.width, 15, 100);
    returnDesired->height = std::clamp(offered.height, 15, 100);
    return gmpi::MP_OK;
}

void SeGuiCompositedGfxBase::requestRedraw()
{
    if (compositedHost != nullptr)
        compositedHost->invalidateArea(nullptr);
}
