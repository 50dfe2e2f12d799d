// "VX-Text-SwitchSDK3": passes input A (pin 0) or input B (pin 1) to
// the output (pin 3) as the select pin (2) chooses; a change of the output
// goes nowhere.
#include "mp_factory.h"
#include "mp_gui.h"

class VxtextGui : public MpGuiBase {
public:
    VxtextGui()
    {
        registerPin(0, inputA, &VxtextGui::onSwitchInputChanged);
        registerPin(1, inputB, &VxtextGui::onSwitchInputChanged);
        registerPin(2, select, &VxtextGui::onSwitchInputChanged);
        registerPin(3, output, emptyHandler);
    }
    ~VxtextGui() override = default;

    // Handler of both inputs and the select pin: any non-zero select byte
    // chooses input B.
    void onSwitchInputChanged() { output.assign(select.value() != 0 ? inputB.value() : inputA.value()); }

private:
    StringGuiPin inputA;
    StringGuiPin inputB;
    MpGuiPin<bool> select;
    StringGuiPin output;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Text-SwitchSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxtextGui()); });
}
