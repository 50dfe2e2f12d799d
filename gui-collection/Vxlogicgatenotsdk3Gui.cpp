// "VX-LogicGateI-NOT-SDK3": a two-way int NOT; each side sets the other. 0 and
// 1 invert; a value outside 0..1 gives the other side that value clamped to
// 0..1 (below 0 gives 0, above 1 gives 1). The notified side is never
// rewritten.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxlogicgatenotsdk3Gui : public MpGuiBase {
public:
    Vxlogicgatenotsdk3Gui()
    {
        registerPin(0, firstPin, &Vxlogicgatenotsdk3Gui::onNotInputChanged);
        registerPin(1, secondPin, &Vxlogicgatenotsdk3Gui::onNotOutputChanged);
    }
    ~Vxlogicgatenotsdk3Gui() override = default;

    // Handler of pin 0, run by the SDK on every notification of it.
    void onNotInputChanged()
    {
        const int32_t v = firstPin.value();
        secondPin.assign(v < 0 ? 0 : v == 0 ? 1 : v == 1 ? 0 : 1);
    }

    // Handler of pin 1, run by the SDK on every notification of it.
    void onNotOutputChanged()
    {
        const int32_t v = secondPin.value();
        firstPin.assign(v < 0 ? 0 : v == 0 ? 1 : v == 1 ? 0 : 1);
    }

private:
    MpGuiPin<int32_t> firstPin;
    MpGuiPin<int32_t> secondPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateI-NOT-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgatenotsdk3Gui()); });
}
