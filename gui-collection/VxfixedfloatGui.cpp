// "VX-Fixed-Float-SDK3": copies a float value from pin 0 to pin 1, in one direction
// only.
#include "mp_factory.h"
#include "mp_gui.h"

class VxfixedfloatGui : public MpGuiBase {
public:
    VxfixedfloatGui()
    {
        registerPin(0, input, &VxfixedfloatGui::onPin0Changed);
        registerPin(1, output, emptyHandler);
    }
    ~VxfixedfloatGui() override = default;

    // Handler of pin 0, run by the SDK on every notification of it.
    void onPin0Changed() { output.assign(input.value()); }

private:
    MpGuiPin<float> input;
    MpGuiPin<float> output;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Fixed-Float-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxfixedfloatGui()); });
}
