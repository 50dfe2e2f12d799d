// "VX-Int2DigitsSDK3": spreads an int (pin 0) over seven digit pins, the
// millions digit on pin 1 down to the units digit on pin 7. Higher digits
// are dropped; a negative number gives negated digits.
#include "mp_factory.h"
#include "mp_gui.h"

class Vxintsplittersdk3Gui : public MpGuiBase {
public:
    Vxintsplittersdk3Gui()
    {
        registerPin(0, numberPin, &Vxintsplittersdk3Gui::onNumberChanged);
        for (int32_t k = 0; k < digitCount; ++k)
            registerPin(k + 1, digitPins[k], emptyHandler);
    }
    ~Vxintsplittersdk3Gui() override = default;

    // Handler of pin 0. Division truncates toward zero and the digit is the
    // remainder taken as q - 10 * (q / 10), which stays in range also for
    // the most negative int.
    void onNumberChanged()
    {
        int32_t q = numberPin.value();
        for (int32_t k = 0; k < digitCount; ++k) {
            const int32_t next = q / 10;
            digits[k] = q - 10 * next;
            q = next;
        }
        // Millions first, units last.
        for (int32_t k = 0; k < digitCount; ++k)
            digitPins[k].assign(digits[digitCount - 1 - k]);
    }

private:
    static constexpr int32_t digitCount = 7;

    MpGuiPin<int32_t> numberPin;
    MpGuiPin<int32_t> digitPins[digitCount]; // pins 1 to 7: millions to units

    int32_t digits[digitCount] = {}; // units first
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Int2DigitsSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxintsplittersdk3Gui()); });
}
