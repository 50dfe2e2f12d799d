// "VX-Int-RedirSDK3": two two-way links of int values, pin 1 following pin 0
// and pin 3 following pin 2, whichever side of a pair the host changes.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxintredirsdk3Gui : public MpGuiBase {
public:
    Vxintredirsdk3Gui()
    {
        registerPin(0, firstPin, &Vxintredirsdk3Gui::onPin0Changed);
        registerPin(1, firstLinkedPin, &Vxintredirsdk3Gui::onPin1Changed);
        registerPin(2, secondPin, &Vxintredirsdk3Gui::onPin2Changed);
        registerPin(3, secondLinkedPin, &Vxintredirsdk3Gui::onPin3Changed);
    }
    ~Vxintredirsdk3Gui() override = default;

    // Pin handlers, run by the SDK on every notification of their pin.
    void onPin0Changed() { firstLinkedPin.assign(firstPin.value()); }
    void onPin1Changed() { firstPin.assign(firstLinkedPin.value()); }
    void onPin2Changed() { secondLinkedPin.assign(secondPin.value()); }
    void onPin3Changed() { secondPin.assign(secondLinkedPin.value()); }

private:
    MpGuiPin<int32_t> firstPin;
    MpGuiPin<int32_t> firstLinkedPin;
    MpGuiPin<int32_t> secondPin;
    MpGuiPin<int32_t> secondLinkedPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Int-RedirSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxintredirsdk3Gui()); });
}
