// "VX-Float-RedirSDK3": two two-way links of float values, pin 1 following pin 0
// and pin 3 following pin 2, whichever side of a pair the host changes.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxfloatredirsdk3Gui : public MpGuiBase {
public:
    Vxfloatredirsdk3Gui()
    {
        registerPin(0, firstPin, &Vxfloatredirsdk3Gui::onPin0Changed);
        registerPin(1, firstLinkedPin, &Vxfloatredirsdk3Gui::onPin1Changed);
        registerPin(2, secondPin, &Vxfloatredirsdk3Gui::onPin2Changed);
        registerPin(3, secondLinkedPin, &Vxfloatredirsdk3Gui::onPin3Changed);
    }
    ~Vxfloatredirsdk3Gui() override = default;

    // Pin handlers, run by the SDK on every notification of their pin.
    void onPin0Changed() { firstLinkedPin.assign(firstPin.value()); }
    void onPin1Changed() { firstPin.assign(firstLinkedPin.value()); }
    void onPin2Changed() { secondLinkedPin.assign(secondPin.value()); }
    void onPin3Changed() { secondPin.assign(secondLinkedPin.value()); }

private:
    MpGuiPin<float> firstPin;
    MpGuiPin<float> firstLinkedPin;
    MpGuiPin<float> secondPin;
    MpGuiPin<float> secondLinkedPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Float-RedirSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxfloatredirsdk3Gui()); });
}
