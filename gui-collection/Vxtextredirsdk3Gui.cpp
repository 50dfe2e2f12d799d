// "VX-Text-RedirSDK3": two two-way links of text values, pin 1 following pin 0
// and pin 3 following pin 2, whichever side of a pair the host changes.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxtextredirsdk3Gui : public MpGuiBase {
public:
    Vxtextredirsdk3Gui()
    {
        registerPin(0, firstPin, &Vxtextredirsdk3Gui::onPin0Changed);
        registerPin(1, firstLinkedPin, &Vxtextredirsdk3Gui::onPin1Changed);
        registerPin(2, secondPin, &Vxtextredirsdk3Gui::onPin2Changed);
        registerPin(3, secondLinkedPin, &Vxtextredirsdk3Gui::onPin3Changed);
    }
    ~Vxtextredirsdk3Gui() override = default;

    // Pin handlers, run by the SDK on every notification of their pin.
    void onPin0Changed() { firstLinkedPin.assign(firstPin.value()); }
    void onPin1Changed() { firstPin.assign(firstLinkedPin.value()); }
    void onPin2Changed() { secondLinkedPin.assign(secondPin.value()); }
    void onPin3Changed() { secondPin.assign(secondLinkedPin.value()); }

private:
    StringGuiPin firstPin;
    StringGuiPin firstLinkedPin;
    StringGuiPin secondPin;
    StringGuiPin secondLinkedPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Text-RedirSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxtextredirsdk3Gui()); });
}
