// "VX-LogicGateB-XOR-SDK3": XOR of two bool inputs, comparing the stored bytes
// themselves (1 and 2 differ). Pin 2 takes the result, 0 or 1, each time either
// input is notified.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxlogicgatebxorsdk3Gui : public MpGuiBase {
public:
    Vxlogicgatebxorsdk3Gui()
    {
        registerPin(0, inputAPin, &Vxlogicgatebxorsdk3Gui::onGateInputChanged);
        registerPin(1, inputBPin, &Vxlogicgatebxorsdk3Gui::onGateInputChanged);
        registerPin(2, outputPin, emptyHandler);
    }
    ~Vxlogicgatebxorsdk3Gui() override = default;

    // Handler of pins 0 and 1, run by the SDK on every notification of either.
    void onGateInputChanged() { outputPin.assign(inputAPin.value() != inputBPin.value() ? 1 : 0); }

private:
    MpGuiPin<bool> inputAPin;
    MpGuiPin<bool> inputBPin;
    MpGuiPin<bool> outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateB-XOR-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgatebxorsdk3Gui()); });
}
