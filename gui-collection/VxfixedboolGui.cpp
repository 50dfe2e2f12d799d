// "VX-Fixed-Bool-SDK3": copies a bool value from pin 0 to pin 1, in one direction
// only.
#include "mp_factory.h"
#include "mp_gui.h"

class VxfixedboolGui : public MpGuiBase {
public:
    VxfixedboolGui()
    {
        registerPin(0, inputPin, &VxfixedboolGui::onPin0Changed);
        registerPin(1, outputPin, emptyHandler);
    }
    ~VxfixedboolGui() override = default;

    // Handler of pin 0, run by the SDK on every notification of it.
    void onPin0Changed() { outputPin.assign(inputPin.value()); }

private:
    MpGuiPin<bool> inputPin;
    MpGuiPin<bool> outputPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Fixed-Bool-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxfixedboolGui()); });
}
