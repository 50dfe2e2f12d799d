// "VX-Float-RedirSDK3": two two-way links of float values, pin 1 following pin 0
// and pin 3 following pin 2, whichever side of a pair the host changes.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxfloatredirsdk3Gui : public MpGuiBase {
public:
    Vxfloatredirsdk3Gui()
    {
        registerPin(0, pin0, &Vxfloatredirsdk3Gui::onPin0Changed);
        registerPin(1, pin1, &Vxfloatredirsdk3Gui::onPin1Changed);
        registerPin(2, pin2, &Vxfloatredirsdk3Gui::onPin2Changed);
        registerPin(3, pin3, &Vxfloatredirsdk3Gui::onPin3Changed);
    }
    ~Vxfloatredirsdk3Gui() override = default;

    // Pin handlers, run by the SDK on every notification of their pin.
    void onPin0Changed() { pin1.assign(pin0.value()); }
    void onPin1Changed() { pin0.assign(pin1.value()); }
    void onPin2Changed() { pin3.assign(pin2.value()); }
    void onPin3Changed() { pin2.assign(pin3.value()); }

private:
    MpGuiPin<float> pin0;
    MpGuiPin<float> pin1;
    MpGuiPin<float> pin2;
    MpGuiPin<float> pin3;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Float-RedirSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxfloatredirsdk3Gui()); });
}
