// "VX-LogicGateB-NOR-SDK3": NOR of two bool inputs; any byte other than 0
// counts as true. Pin 2 takes the result, 0 or 1, each time either input is
// notified.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxlogicgatebnorsdk3Gui : public MpGuiBase {
public:
    Vxlogicgatebnorsdk3Gui()
    {
        registerPin(0, inputAPin, &Vxlogicgatebnorsdk3Gui::onGateInputChanged);
        registerPin(1, inputBPin, &Vxlogicgatebnorsdk3Gui::onGateInputChanged);
        registerPin(2, outputPin, emptyHandler);
    }
    ~Vxlogicgatebnorsdk3Gui() override = default;

    // Handler of pins 0 and 1, run by the SDK on every notification of either.
    void onGateInputChanged() { outputPin.assign(inputAPin.value() == 0 && inputBPin.value() == 0 ? 1 : 0); }

private:
    MpGuiPin<bool> inputAPin;
    MpGuiPin<bool> inputBPin;
    MpGuiPin<bool> outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateB-NOR-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgatebnorsdk3Gui()); });
}
