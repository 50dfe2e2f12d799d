// "VX-Blob-RedirSDK3": two two-way links of blob values, pin 1 following pin 0
// and pin 3 following pin 2, whichever side of a pair the host changes.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxblobredirsdk3Gui : public MpGuiBase {
public:
    Vxblobredirsdk3Gui()
    {
        registerPin(0, pin0, &Vxblobredirsdk3Gui::onPin0Changed);
        registerPin(1, pin1, &Vxblobredirsdk3Gui::onPin1Changed);
        registerPin(2, pin2, &Vxblobredirsdk3Gui::onPin2Changed);
        registerPin(3, pin3, &Vxblobredirsdk3Gui::onPin3Changed);
    }
    ~Vxblobredirsdk3Gui() override = default;

    // Pin handlers, run by the SDK on every notification of their pin.
    void onPin0Changed() { pin1.assign(pin0.value()); }
    void onPin1Changed() { pin0.assign(pin1.value()); }
    void onPin2Changed() { pin3.assign(pin2.value()); }
    void onPin3Changed() { pin2.assign(pin3.value()); }

private:
    MpGuiPin<MpBlob> pin0;
    MpGuiPin<MpBlob> pin1;
    MpGuiPin<MpBlob> pin2;
    MpGuiPin<MpBlob> pin3;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Blob-RedirSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxblobredirsdk3Gui()); });
}
