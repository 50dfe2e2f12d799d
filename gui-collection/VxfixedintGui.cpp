// "VX-Fixed-Int-SDK3": copies an int value from pin 0 to pin 1, in one direction
// only.
#include "mp_factory.h"
#include "mp_gui.h"

class VxfixedintGui : public MpGuiBase {
public:
    VxfixedintGui()
    {
        registerPin(0, inputPin, &VxfixedintGui::onPin0Changed);
        registerPin(1, outputPin, emptyHandler);
    }
    ~VxfixedintGui() override = default;

    // Handler of pin 0, run by the SDK on every notification of it.
    void onPin0Changed() { outputPin.assign(inputPin.value()); }

private:
    MpGuiPin<int32_t> inputPin;
    MpGuiPin<int32_t> outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Fixed-Int-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxfixedintGui()); });
}
