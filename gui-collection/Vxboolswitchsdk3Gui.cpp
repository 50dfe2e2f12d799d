// "VX-Bool-SwitchSDK3": passes input A (pin 0) or input B (pin 1) to
// the output (pin 3) as the select pin (2) chooses; a change of the output
// is written back into input A.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxboolswitchsdk3Gui : public MpGuiBase {
public:
    Vxboolswitchsdk3Gui()
    {
        registerPin(0, inputAPin, &Vxboolswitchsdk3Gui::onSwitchInputChanged);
        registerPin(1, inputBPin, &Vxboolswitchsdk3Gui::onSwitchInputChanged);
        registerPin(2, selectPin, &Vxboolswitchsdk3Gui::onSwitchInputChanged);
        registerPin(3, outputPin, &Vxboolswitchsdk3Gui::onSwitchOutputChanged);
    }
    ~Vxboolswitchsdk3Gui() override = default;

    // Handler of both inputs and the select pin: any non-zero select byte
    // chooses input B.
    void onSwitchInputChanged() { outputPin.assign(selectPin.value() != 0 ? inputBPin.value() : inputAPin.value()); }

    // Handler of the output: writes it back into input A, whatever the
    // select pin holds; the output itself is not recomputed.
    void onSwitchOutputChanged() { inputAPin.assign(outputPin.value()); }

private:
    MpGuiPin<bool> inputAPin;
    MpGuiPin<bool> inputBPin;
    MpGuiPin<bool> selectPin;
    MpGuiPin<bool> outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Bool-SwitchSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxboolswitchsdk3Gui()); });
}
