// "VX-LogicGateB-NAND-SDK3": NAND of two bool inputs; only the byte 1 counts as
// true, so the result is 0 only when both inputs hold exactly 1. Pin 2 takes
// the result, 0 or 1, each time either input is notified.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxlogicgatebnandsdk3Gui : public MpGuiBase {
public:
    Vxlogicgatebnandsdk3Gui()
    {
        registerPin(0, inputA, &Vxlogicgatebnandsdk3Gui::onGateInputChanged);
        registerPin(1, inputB, &Vxlogicgatebnandsdk3Gui::onGateInputChanged);
        registerPin(2, output, emptyHandler);
    }
    ~Vxlogicgatebnandsdk3Gui() override = default;

    // Handler of pins 0 and 1, run by the SDK on every notification of either.
    void onGateInputChanged() { output.assign(inputA.value() == 1 && inputB.value() == 1 ? 0 : 1); }

private:
    MpGuiPin<bool> inputA;
    MpGuiPin<bool> inputB;
    MpGuiPin<bool> output;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateB-NAND-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgatebnandsdk3Gui()); });
}
