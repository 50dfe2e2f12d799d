// "VX-Int-RedirSDK3": two two-way links of int values, pin 1 following pin 0
// and pin 3 following pin 2, whichever side of a pair the host changes.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxintredirsdk3Gui : public MpGuiBase {
public:
    Vxintredirsdk3Gui()
    {
        registerPin(0, pin0, &Vxintredirsdk3Gui::onPin0Changed);
        registerPin(1, pin1, &Vxintredirsdk3Gui::onPin1Changed);
        registerPin(2, pin2, &Vxintredirsdk3Gui::onPin2Changed);
        registerPin(3, pin3, &Vxintredirsdk3Gui::onPin3Changed);
    }
    ~Vxintredirsdk3Gui() override = default;

    // Pin handlers, run by the SDK on every notification of their pin.
    void onPin0Changed() { pin1.assign(pin0.value()); }
    void onPin1Changed() { pin0.assign(pin1.value()); }
    void onPin2Changed() { pin3.assign(pin2.value()); }
    void onPin3Changed() { pin2.assign(pin3.value()); }

private:
    MpGuiPin<int32_t> pin0;
    MpGuiPin<int32_t> pin1;
    MpGuiPin<int32_t> pin2;
    MpGuiPin<int32_t> pin3;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Int-RedirSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxintredirsdk3Gui()); });
}
