// "VX-Blob-SwitchSDK3": passes input A (pin 0) or input B (pin 1) to
// the output (pin 3) as the select pin (2) chooses; a change of the output
// is written back into input A.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxblobswitchsdk3Gui : public MpGuiBase {
public:
    Vxblobswitchsdk3Gui()
    {
        registerPin(0, inputA, &Vxblobswitchsdk3Gui::onSwitchInputChanged);
        registerPin(1, inputB, &Vxblobswitchsdk3Gui::onSwitchInputChanged);
        registerPin(2, select, &Vxblobswitchsdk3Gui::onSwitchInputChanged);
        registerPin(3, output, &Vxblobswitchsdk3Gui::onSwitchOutputChanged);
    }
    ~Vxblobswitchsdk3Gui() override = default;

    // Handler of both inputs and the select pin: any non-zero select byte
    // chooses input B.
    void onSwitchInputChanged() { output.assign(select.value() != 0 ? inputB.value() : inputA.value()); }

    // Handler of the output: writes it back into input A, whatever the
    // select pin holds; the output itself is not recomputed.
    void onSwitchOutputChanged() { inputA.assign(output.value()); }

private:
    MpGuiPin<MpBlob> inputA;
    MpGuiPin<MpBlob> inputB;
    MpGuiPin<bool> select;
    MpGuiPin<MpBlob> output;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Blob-SwitchSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxblobswitchsdk3Gui()); });
}
