// "VX-Bool-RedirSDK3": two two-way links of bool values, pin 1 following pin 0
// and pin 3 following pin 2, whichever side of a pair the host changes.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxboolredirsdk3Gui : public MpGuiBase {
public:
    Vxboolredirsdk3Gui()
    {
        registerPin(0, firstPin, &Vxboolredirsdk3Gui::onPin0Changed);
        registerPin(1, firstLinkedPin, &Vxboolredirsdk3Gui::onPin1Changed);
        registerPin(2, secondPin, &Vxboolredirsdk3Gui::onPin2Changed);
        registerPin(3, secondLinkedPin, &Vxboolredirsdk3Gui::onPin3Changed);
    }
    ~Vxboolredirsdk3Gui() override = default;

    // Pin handlers, run by the SDK on every notification of their pin.
    void onPin0Changed() { firstLinkedPin.assign(firstPin.value()); }
    void onPin1Changed() { firstPin.assign(firstLinkedPin.value()); }
    void onPin2Changed() { secondLinkedPin.assign(secondPin.value()); }
    void onPin3Changed() { secondPin.assign(secondLinkedPin.value()); }

private:
    MpGuiPin<bool> firstPin;
    MpGuiPin<bool> firstLinkedPin;
    MpGuiPin<bool> secondPin;
    MpGuiPin<bool> secondLinkedPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Bool-RedirSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxboolredirsdk3Gui()); });
}
