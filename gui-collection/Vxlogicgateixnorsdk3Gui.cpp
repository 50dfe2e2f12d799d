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
        registerPin(0, inputAPin, &Vxlogicgateixnorsdk3Gui::onGateInputAChanged);
        registerPin(1, inputBPin, &Vxlogicgateixnorsdk3Gui::onGateInputBChanged);
        registerPin(2, outputPin, emptyHandler);
    }
    ~Vxlogicgateixnorsdk3Gui() override = default;

    // Handler of pin 0, run by the SDK on every notification of it.
    void onGateInputAChanged()
    {
        if (inputAPin.value() > 1)
            inputAPin.assign(1);
        if (inputAPin.value() < 0)
            inputAPin.assign(0);
        outputPin.assign(inputAPin.value() == inputBPin.value() ? 1 : 0);
    }

    // Handler of pin 1, run by the SDK on every notification of it.
    void onGateInputBChanged()
    {
        if (inputBPin.value() > 1)
            inputBPin.assign(1);
        if (inputBPin.value() < 0)
            inputBPin.assign(0);
        outputPin.assign(inputAPin.value() == inputBPin.value() ? 1 : 0);
    }

private:
    MpGuiPin<int32_t> inputAPin;
    MpGuiPin<int32_t> inputBPin;
    MpGuiPin<int32_t> outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateI-XNOR-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgateixnorsdk3Gui()); });
}
