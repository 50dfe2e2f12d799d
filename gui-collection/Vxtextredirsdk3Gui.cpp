// "VX-Text-RedirSDK3": two two-way links of text values, pin 1 following pin 0
// and pin 3 following pin 2, whichever side of a pair the host changes.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxtextredirsdk3Gui : public MpGuiBase {
public:
    Vxtextredirsdk3Gui()
    {
        registerPin(0, pin0, &Vxtextredirsdk3Gui::onPin0Changed);
        registerPin(1, pin1, &Vxtextredirsdk3Gui::onPin1Changed);
        registerPin(2, pin2, &Vxtextredirsdk3Gui::onPin2Changed);
        registerPin(3, pin3, &Vxtextredirsdk3Gui::onPin3Changed);
    }
    ~Vxtextredirsdk3Gui() override = default;

    // Pin handlers, run by the SDK on every notification of their pin.
    void onPin0Changed() { pin1.assign(pin0.value()); }
    void onPin1Changed() { pin0.assign(pin1.value()); }
    void onPin2Changed() { pin3.assign(pin2.value()); }
    void onPin3Changed() { pin2.assign(pin3.value()); }

private:
    StringGuiPin pin0;
    StringGuiPin pin1;
    StringGuiPin pin2;
    StringGuiPin pin3;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Text-RedirSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxtextredirsdk3Gui()); });
}
