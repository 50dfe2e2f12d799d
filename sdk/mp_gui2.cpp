#include "mp_gui2.h"

MpGuiBase2::~MpGuiBase2()
{
    if (host != nullptr)
        host->dropReference();
}

int32_t MpGuiBase2::findInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    if (returnInterface == nullptr)
        return gmpi::MP_FAIL;
    *returnInterface = nullptr;
    if (iid == gmpi::MP_IID_UNKNOWN || iid == gmpi::MP_IID_GUI_PLUGIN2 || iid == gmpi::MP_IID_GUI_PLUGIN2B)
        *returnInterface = static_cast<gmpi::IMpUserInterface2B*>(this);
    else if (iid == MP_IID_PIN_INTROSPECTION)
        *returnInterface = static_cast<IMpPinIntrospection*>(this);
    else
        return gmpi::MP_NOSUPPORT;
    holdReference();
    return gmpi::MP_OK;
}

int32_t MpGuiBase2::bindHost(gmpi::IMpUnknown* hostUnknown)
{
    if (hostUnknown == nullptr)
        return gmpi::MP_NOSUPPORT;
    void* face = nullptr;
    if (hostUnknown->findInterface(gmpi::MP_IID_GUI_HOST2, &face) != gmpi::MP_OK || face == nullptr)
        return gmpi::MP_NOSUPPORT;
    if (host != nullptr)
        host->dropReference();
    host = static_cast<gmpi::IGuiHost2*>(face);
    return gmpi::MP_OK;
}

int32_t MpGuiBase2::storePinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data)
{
    return storeIntoPin(pinIndex, subIndex, byteCount, data);
}

int32_t MpGuiBase2::firePinHandler(int32_t pinIndex, int32_t subIndex)
{
    return runPinHandler(pinIndex, subIndex);
}

int32_t MpGuiBase2::forwardPinValue(int32_t pinIndex, int32_t byteCount, const void* data, int32_t subIndex)
{
    if (host == nullptr)
        return gmpi::MP_FAIL;
    return host->acceptPinValue(pinIndex, subIndex, byteCount, data);
}
