// "VX-Bool-RedirSDK3": two two-way links of bool values, pin 1 following pin 0
// and pin 3 following pin 2, whichever side of a pair the host changes.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxboolredirsdk3Gui : public MpGuiBase {
public:
    Vxboolredirsdk3Gui()
    {
        registerPin(0, pin0, &Vxboolredirsdk3Gui::onPin0Changed);
        registerPin(1, pin1, &Vxboolredirsdk3Gui::onPin1Changed);
        registerPin(2, pin2, &Vxboolredirsdk3Gui::onPin2Changed);
        registerPin(3, pin3, &Vxboolredirsdk3Gui::onPin3Changed);
    }
    ~Vxboolredirsdk3Gui() override = default;

    // Pin handlers, run by the SDK on every notification of their pin.
    void onPin0Changed() { pin1.assign(pin0.value()); }
    void onPin1Changed() { pin0.assign(pin1.value()); }
    void onPin2Changed() { pin3.assign(pin2.value()); }
    void onPin3Changed() { pin2.assign(pin3.value()); }

private:
    MpGuiPin<bool> pin0;
    MpGuiPin<bool> pin1;
    MpGuiPin<bool> pin2;
    MpGuiPin<bool> pin3;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Bool-RedirSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxboolredirsdk3Gui()); });
}
