// "VX-LogicGateB-NAND-SDK3": NAND of two bool inputs; only the byte 1 counts as
// true, so the result is 0 only when both inputs hold exactly 1. Pin 2 takes
// the result, 0 or 1, each time either input is notified.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxlogicgatebnandsdk3Gui : public MpGuiBase {
public:
    Vxlogicgatebnandsdk3Gui()
    {
        registerPin(0, inputAPin, &Vxlogicgatebnandsdk3Gui::onGateInputChanged);
        registerPin(1, inputBPin, &Vxlogicgatebnandsdk3Gui::onGateInputChanged);
        registerPin(2, outputPin, emptyHandler);
    }
    ~Vxlogicgatebnandsdk3Gui() override = default;

    // Handler of pins 0 and 1, run by the SDK on every notification of either.
    void onGateInputChanged() { outputPin.assign(inputAPin.value() == 1 && inputBPin.value() == 1 ? 0 : 1); }

private:
    MpGuiPin<bool> inputAPin;
    MpGuiPin<bool> inputBPin;
    MpGuiPin<bool> outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateB-NAND-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgatebnandsdk3Gui()); });
}
