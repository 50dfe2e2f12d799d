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
        registerPin(0, valuePin, &Vxintlimitsdk3Gui::onLimitInputChanged);
        registerPin(1, upperLimitPin, emptyHandler);
        registerPin(2, lowerLimitPin, emptyHandler);
        registerPin(3, limitedValuePin, &Vxintlimitsdk3Gui::onLimitOutputChanged);
    }
    ~Vxintlimitsdk3Gui() override = default;

    // Handler of pin 0. The upper limit is tested first, so a lower limit
    // above the upper one wins; the comparisons are signed.
    void onLimitInputChanged()
    {
        if (valuePin.value() > upperLimitPin.value())
            valuePin.assign(upperLimitPin.value());
        if (lowerLimitPin.value() > valuePin.value())
            valuePin.assign(lowerLimitPin.value());
        limitedValuePin.assign(valuePin.value());
    }

    // Handler of pin 3: the same on the limited value, written back into pin 0.
    void onLimitOutputChanged()
    {
        if (limitedValuePin.value() > upperLimitPin.value())
            limitedValuePin.assign(upperLimitPin.value());
        if (lowerLimitPin.value() > limitedValuePin.value())
            limitedValuePin.assign(lowerLimitPin.value());
        valuePin.assign(limitedValuePin.value());
    }

private:
    MpGuiPin<int32_t> valuePin;
    MpGuiPin<int32_t> upperLimitPin;
    MpGuiPin<int32_t> lowerLimitPin;
    MpGuiPin<int32_t> limitedValuePin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Int-LimitSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxintlimitsdk3Gui()); });
}
