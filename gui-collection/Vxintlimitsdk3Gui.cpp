// "VX-Int-LimitSDK3": clamps an int value between an upper limit (pin 1)
// and a lower limit (pin 2), both ways: the value (pin 0) gives the limited
// value (pin 3), and a limited value set from outside is clamped itself and
// copied back into the value.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxintlimitsdk3Gui : public MpGuiBase {
public:
    Vxintlimitsdk3Gui()
    {
        registerPin(0, value, &Vxintlimitsdk3Gui::onLimitInputChanged);
        registerPin(1, upperLimit, emptyHandler);
        registerPin(2, lowerLimit, emptyHandler);
        registerPin(3, limitedValue, &Vxintlimitsdk3Gui::onLimitOutputChanged);
    }
    ~Vxintlimitsdk3Gui() override = default;

    // Handler of pin 0. The upper limit is tested first, so a lower limit
    // above the upper one wins; the comparisons are signed.
    void onLimitInputChanged()
    {
        if (value.value() > upperLimit.value())
            value.assign(upperLimit.value());
        if (lowerLimit.value() > value.value())
            value.assign(lowerLimit.value());
        limitedValue.assign(value.value());
    }

    // Handler of pin 3: the same on the limited value, written back into pin 0.
    void onLimitOutputChanged()
    {
        if (limitedValue.value() > upperLimit.value())
            limitedValue.assign(upperLimit.value());
        if (lowerLimit.value() > limitedValue.value())
            limitedValue.assign(lowerLimit.value());
        value.assign(limitedValue.value());
    }

private:
    MpGuiPin<int32_t> value;
    MpGuiPin<int32_t> upperLimit;
    MpGuiPin<int32_t> lowerLimit;
    MpGuiPin<int32_t> limitedValue;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Int-LimitSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxintlimitsdk3Gui()); });
}
