/*
 * Serves MpGuiBase2's interface queries from a table of faces and binds the module to its host
 * through IGuiHost2.
 */
#include "mp_gui2.h"

int32_t MpGuiBase2::findInterface(const gmpi::MpGuid& iid, void** returnInterface)
{
    // The unknown and both GUI identifiers share this one pointer.
    gmpi::IMpUnknown* main = static_cast<gmpi::IMpUserInterface2B*>(this);
    return handOutFace(iid, returnInterface,
        {
            {gmpi::MP_IID_UNKNOWN, main},
            {gmpi::MP_IID_GUI_PLUGIN2, main},
            {gmpi::MP_IID_GUI_PLUGIN2B, main},
            {MP_IID_PIN_INTROSPECTION, static_cast<IMpPinIntrospection*>(this)},
        });
}

int32_t MpGuiBase2::bindHost(gmpi::IMpUnknown* hostUnknown)
{
    return bindGuiHost(hostUnknown, gmpi::MP_IID_GUI_HOST2);
}
