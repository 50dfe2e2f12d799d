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
        registerPin(0, inputA, &Vxfloatswitchsdk3Gui::onSwitchInputChanged);
        registerPin(1, inputB, &Vxfloatswitchsdk3Gui::onSwitchInputChanged);
        registerPin(2, select, &Vxfloatswitchsdk3Gui::onSwitchInputChanged);
        registerPin(3, output, &Vxfloatswitchsdk3Gui::onSwitchOutputChanged);
    }
    ~Vxfloatswitchsdk3Gui() override = default;

    // Handler of both inputs and the select pin: any non-zero select byte
    // chooses input B.
    void onSwitchInputChanged() { output.assign(select.value() != 0 ? inputB.value() : inputA.value()); }

    // Handler of the output: writes it back into input A, whatever the
    // select pin holds; the output itself is not recomputed.
    void onSwitchOutputChanged() { inputA.assign(output.value()); }

private:
    StringGuiPin inputA;
    StringGuiPin inputB;
    MpGuiPin<bool> select;
    StringGuiPin output;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Float-SwitchSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxfloatswitchsdk3Gui()); });
}
