// "VX-LogicGateI-NAND-SDK3": NAND of two int inputs; a value above 0 counts as
// true, 0 and negative values as false. Pin 2 takes the result, 0 or 1, each
// time either input is notified; the inputs are never written.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxlogicgateinandsdk3Gui : public MpGuiBase {
public:
    Vxlogicgateinandsdk3Gui()
    {
        registerPin(0, inputA, &Vxlogicgateinandsdk3Gui::onGateInputChanged);
        registerPin(1, inputB, &Vxlogicgateinandsdk3Gui::onGateInputChanged);
        registerPin(2, output, emptyHandler);
    }
    ~Vxlogicgateinandsdk3Gui() override = default;

    // Handler of pins 0 and 1, run by the SDK on every notification of either.
    void onGateInputChanged() { output.assign(inputA.value() > 0 && inputB.value() > 0 ? 0 : 1); }

private:
    MpGuiPin<int32_t> inputA;
    MpGuiPin<int32_t> inputB;
    MpGuiPin<int32_t> output;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateI-NAND-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgateinandsdk3Gui()); });
}
