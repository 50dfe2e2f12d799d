// "VX-Blob-RedirSDK3": two two-way links of blob values, pin 1 following pin 0
// and pin 3 following pin 2, whichever side of a pair the host changes.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxblobredirsdk3Gui : public MpGuiBase {
public:
    Vxblobredirsdk3Gui()
    {
        registerPin(0, firstPin, &Vxblobredirsdk3Gui::onPin0Changed);
        registerPin(1, firstLinkedPin, &Vxblobredirsdk3Gui::onPin1Changed);
        registerPin(2, secondPin, &Vxblobredirsdk3Gui::onPin2Changed);
        registerPin(3, secondLinkedPin, &Vxblobredirsdk3Gui::onPin3Changed);
    }
    ~Vxblobredirsdk3Gui() override = default;

    // Pin handlers, run by the SDK on every notification of their pin.
    void onPin0Changed() { firstLinkedPin.assign(firstPin.value()); }
    void onPin1Changed() { firstPin.assign(firstLinkedPin.value()); }
    void onPin2Changed() { secondLinkedPin.assign(secondPin.value()); }
    void onPin3Changed() { secondPin.assign(secondLinkedPin.value()); }

private:
    MpGuiPin<MpBlob> firstPin;
    MpGuiPin<MpBlob> firstLinkedPin;
    MpGuiPin<MpBlob> secondPin;
    MpGuiPin<MpBlob> secondLinkedPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Blob-RedirSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxblobredirsdk3Gui()); });
}
