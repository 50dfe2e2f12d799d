// "VX-Int-SwitchSDK3": passes input A (pin 0) or input B (pin 1) to
// the output (pin 3) as the select pin (2) chooses; a change of the output
// is written back into input A.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxintswitchsdk3Gui : public MpGuiBase {
public:
    Vxintswitchsdk3Gui()
    {
        registerPin(0, inputAPin, &Vxintswitchsdk3Gui::onSwitchInputChanged);
        registerPin(1, inputBPin, &Vxintswitchsdk3Gui::onSwitchInputChanged);
        registerPin(2, selectPin, &Vxintswitchsdk3Gui::onSwitchInputChanged);
        registerPin(3, outputPin, &Vxintswitchsdk3Gui::onSwitchOutputChanged);
    }
    ~Vxintswitchsdk3Gui() override = default;

    // Handler of both inputs and the select pin: any non-zero select byte
    // chooses input B.
    void onSwitchInputChanged() { outputPin.assign(selectPin.value() != 0 ? inputBPin.value() : inputAPin.value()); }

    // Handler of the output: writes it back into input A, whatever the
    // select pin holds; the output itself is not recomputed.
    void onSwitchOutputChanged() { inputAPin.assign(outputPin.value()); }

private:
    MpGuiPin<int32_t> inputAPin;
    MpGuiPin<int32_t> inputBPin;
    MpGuiPin<bool> selectPin;
    MpGuiPin<int32_t> outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Int-SwitchSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxintswitchsdk3Gui()); });
}
