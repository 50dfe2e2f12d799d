// "VX-Fixed-Float-SDK3": copies a float value from pin 0 to pin 1, in one direction
// only.
#include "mp_factory.h"
#include "mp_gui.h"

class VxfixedfloatGui : public MpGuiBase {
public:
    VxfixedfloatGui()
    {
        registerPin(0, inputPin, &VxfixedfloatGui::onPin0Changed);
        registerPin(1, outputPin, emptyHandler);
    }
    ~VxfixedfloatGui() override = default;

    // Handler of pin 0, run by the SDK on every notification of it.
    void onPin0Changed() { outputPin.assign(inputPin.value()); }

private:
    MpGuiPin<float> inputPin;
    MpGuiPin<float> outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Fixed-Float-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxfixedfloatGui()); });
}
