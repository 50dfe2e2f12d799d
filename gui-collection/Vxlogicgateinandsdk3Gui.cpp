// "VX-LogicGateI-NAND-SDK3": NAND of two int inputs; a value above 0 counts as
// true, 0 and negative values as false. Pin 2 takes the result, 0 or 1, each
// time either input is notified; the inputs are never written.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxlogicgateinandsdk3Gui : public MpGuiBase {
public:
    Vxlogicgateinandsdk3Gui()
    {
        registerPin(0, inputAPin, &Vxlogicgateinandsdk3Gui::onGateInputChanged);
        registerPin(1, inputBPin, &Vxlogicgateinandsdk3Gui::onGateInputChanged);
        registerPin(2, outputPin, emptyHandler);
    }
    ~Vxlogicgateinandsdk3Gui() override = default;

    // Handler of pins 0 and 1, run by the SDK on every notification of either.
    void onGateInputChanged() { outputPin.assign(inputAPin.value() > 0 && inputBPin.value() > 0 ? 0 : 1); }

private:
    MpGuiPin<int32_t> inputAPin;
    MpGuiPin<int32_t> inputBPin;
    MpGuiPin<int32_t> outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateI-NAND-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgateinandsdk3Gui()); });
}
