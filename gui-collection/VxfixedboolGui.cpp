// "VX-Fixed-Bool-SDK3": copies a bool value from pin 0 to pin 1, in one direction
// only.
#include "mp_factory.h"
#include "mp_gui.h"

class VxfixedboolGui : public MpGuiBase {
public:
    VxfixedboolGui()
    {
        registerPin(0, input, &VxfixedboolGui::onPin0Changed);
        registerPin(1, output, emptyHandler);
    }
    ~VxfixedboolGui() override = default;

    // Handler of pin 0, run by the SDK on every notification of it.
    void onPin0Changed() { output.assign(input.value()); }

private:
    MpGuiPin<bool> input;
    MpGuiPin<bool> output;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Fixed-Bool-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxfixedboolGui()); });
}
