// "VX-Float-LimitSDK3": clamps a float value between an upper limit (pin 1)
// and a lower limit (pin 2), both ways: the value (pin 0) gives the limited
// value (pin 3), and a limited value set from outside is clamped itself and
// copied back into the value.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxfloatlimitsdk3Gui : public MpGuiBase {
public:
    Vxfloatlimitsdk3Gui()
    {
        registerPin(0, value, &Vxfloatlimitsdk3Gui::onLimitInputChanged);
        registerPin(1, upperLimit, emptyHandler);
        registerPin(2, lowerLimit, emptyHandler);
        registerPin(3, limitedValue, &Vxfloatlimitsdk3Gui::onLimitOutputChanged);
    }
    ~Vxfloatlimitsdk3Gui() override = default;

    // Handler of pin 0. The upper limit is tested first, so a lower limit
    // above the upper one wins; ordered comparisons let a NaN value pass and
    // make a NaN limit clamp nothing.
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
    MpGuiPin<float> value;
    MpGuiPin<float> upperLimit;
    MpGuiPin<float> lowerLimit;
    MpGuiPin<float> limitedValue;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Float-LimitSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxfloatlimitsdk3Gui()); });
}
