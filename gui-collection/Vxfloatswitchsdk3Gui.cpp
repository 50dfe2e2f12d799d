// "VX-Float-SwitchSDK3": passes input A (pin 0) or input B (pin 1) to
// the output (pin 3) as the select pin (2) chooses; a change of the output
// is written back into input A.
// Its value pins are text pins: any value of an even byte count (such as
// the four bytes of a float) passes through unit for unit.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxfloatswitchsdk3Gui : public MpGuiBase {
public:
    Vxfloatswitchsdk3Gui()
    {
        registerPin(0, inputAPin, &Vxfloatswitchsdk3Gui::onSwitchInputChanged);
        registerPin(1, inputBPin, &Vxfloatswitchsdk3Gui::onSwitchInputChanged);
        registerPin(2, selectPin, &Vxfloatswitchsdk3Gui::onSwitchInputChanged);
        registerPin(3, outputPin, &Vxfloatswitchsdk3Gui::onSwitchOutputChanged);
    }
    ~Vxfloatswitchsdk3Gui() override = default;

    // Handler of both inputs and the select pin: any non-zero select byte
    // chooses input B.
    void onSwitchInputChanged() { outputPin.assign(selectPin.value() != 0 ? inputBPin.value() : inputAPin.value()); }

    // Handler of the output: writes it back into input A, whatever the
    // select pin holds; the output itself is not recomputed.
    void onSwitchOutputChanged() { inputAPin.assign(outputPin.value()); }

private:
    StringGuiPin inputAPin;
    StringGuiPin inputBPin;
    MpGuiPin<bool> selectPin;
    StringGuiPin outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Float-SwitchSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxfloatswitchsdk3Gui()); });
}
