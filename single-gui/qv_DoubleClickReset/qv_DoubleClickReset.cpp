// "quorvalt DoubleClick Reset": press, release, press, release of the button
// within the time window (in clock() ticks, counted from the first press)
// copies the reset value into the target. A NaN window switches the time
// limit off; a NaN reset value or target sends nothing (this file's float
// rule).
#include "mp_factory.h"
#include "mp_gui.h"

#include <ctime>

class DoubleClickReset : public MpGuiBase {
public:
    DoubleClickReset()
    {
        registerPin(0, buttonPin, &DoubleClickReset::onAnyPinChanged);
        registerPin(1, resetValuePin, &DoubleClickReset::onAnyPinChanged);
        registerPin(2, windowPin, &DoubleClickReset::onAnyPinChanged);
        registerPin(3, targetPin, &DoubleClickReset::onAnyPinChanged);
        pressTime = 0;
        firstPressed = false;
        released = false;
        firstClicked = false;
        secondPressed = false;
    }
    ~DoubleClickReset() override = default;

    // The one handler, run by the SDK on every notification of any pin.
    void onAnyPinChanged()
    {
        // A sequence that has run longer than the window starts over.
        if (static_cast<float>(measureTicksSincePress()) > windowPin.value())
            clearSequence();

        const bool pressed = buttonPin.value() != 0;
        if (pressed && !firstPressed) {
            pressTime = static_cast<int32_t>(clock());
            firstPressed = true;
        }
        if (!pressed)
            released = true;
        if (firstPressed && released)
            firstClicked = true;
        if (pressed) {
            if (firstClicked)
                secondPressed = true;
            return;
        }
        if (!secondPressed)
            return;

        // The second release completes the double click, if still in time.
        if (!(static_cast<float>(measureTicksSincePress()) >= windowPin.value()))
            targetPin.assign(resetValuePin.value());
        clearSequence();
    }

private:
    // clock() ticks since the last first press, as a signed 32-bit
    // difference that wraps with the clock.
    int32_t measureTicksSincePress() const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(clock()) - static_cast<uint32_t>(pressTime));
    }

    void clearSequence()
    {
        firstPressed = false;
        released = false;
        firstClicked = false;
        secondPressed = false;
    }

    MpGuiPin<bool> buttonPin;      // 0
    MpGuiPin<float> resetValuePin; // 1
    MpGuiPin<float> windowPin;     // 2
    MpGuiPin<float> targetPin;     // 3
    int32_t pressTime;
    bool firstPressed;
    bool released;
    bool firstClicked;
    bool secondPressed;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"quorvalt DoubleClick Reset",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new DoubleClickReset()); });
}
