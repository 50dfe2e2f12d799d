// "VX-LogicGateI-XNOR-SDK3": XNOR of two int inputs: 1 when they are equal. The
// notified input is first clamped to 0..1 and the clamped value written back to
// the host; the other input is taken as it is. Then pin 2 takes the result, 0
// or 1.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxlogicgateixnorsdk3Gui : public MpGuiBase {
public:
    Vxlogicgateixnorsdk3Gui()
    {
        registerPin(0, inputA, &Vxlogicgateixnorsdk3Gui::onGateInputAChanged);
        registerPin(1, inputB, &Vxlogicgateixnorsdk3Gui::onGateInputBChanged);
        registerPin(2, output, emptyHandler);
    }
    ~Vxlogicgateixnorsdk3Gui() override = default;

    // Handler of pin 0, run by the SDK on every notification of it.
    void onGateInputAChanged()
    {
        if (inputA.value() > 1)
            inputA.assign(1);
        if (inputA.value() < 0)
            inputA.assign(0);
        output.assign(inputA.value() == inputB.value() ? 1 : 0);
    }

    // Handler of pin 1, run by the SDK on every notification of it.
    void onGateInputBChanged()
    {
        if (inputB.value() > 1)
            inputB.assign(1);
        if (inputB.value() < 0)
            inputB.assign(0);
        output.assign(inputA.value() == inputB.value() ? 1 : 0);
    }

private:
    MpGuiPin<int32_t> inputA;
    MpGuiPin<int32_t> inputB;
    MpGuiPin<int32_t> output;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateI-XNOR-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgateixnorsdk3Gui()); });
}
