// "VX-Text-SwitchSDK3": passes input A (pin 0) or input B (pin 1) to
// the output (pin 3) as the select pin (2) chooses; a change of the output
// goes nowhere.
#include "mp_factory.h"
#include "mp_gui.h"

class VxtextGui : public MpGuiBase {
public:
    VxtextGui()
    {
        registerPin(0, inputAPin, &VxtextGui::onSwitchInputChanged);
        registerPin(1, inputBPin, &VxtextGui::onSwitchInputChanged);
        registerPin(2, selectPin, &VxtextGui::onSwitchInputChanged);
        registerPin(3, outputPin, emptyHandler);
    }
    ~VxtextGui() override = default;

    // Handler of both inputs and the select pin: any non-zero select byte
    // chooses input B.
    void onSwitchInputChanged() { outputPin.assign(selectPin.value() != 0 ? inputBPin.value() : inputAPin.value()); }

private:
    StringGuiPin inputAPin;
    StringGuiPin inputBPin;
    MpGuiPin<bool> selectPin;
    StringGuiPin outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Text-SwitchSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxtextGui()); });
}
