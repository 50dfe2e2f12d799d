// "VX-Cart2PolarSDK3": converts both ways between cartesian coordinates
// (x pin 2, y pin 3) and polar ones (magnitude pin 4, angle in degrees
// pin 5). The range mode (pin 0) chooses angles from -180 to 180 degrees (0)
// or from 0 to 360 degrees (1); pin 1 lists the modes for the host.
#include "mp_factory.h"
#include "mp_gui.h"

#include <cmath>
#include <new>

class Vxcart2polarsdk3Gui : public MpGuiBase {
public:
    Vxcart2polarsdk3Gui()
    {
        registerPin(0, rangeModePin, &Vxcart2polarsdk3Gui::onCartesianChanged);
        registerPin(1, modeListPin);
        registerPin(2, xPin, &Vxcart2polarsdk3Gui::onCartesianChanged);
        registerPin(3, yPin, &Vxcart2polarsdk3Gui::onCartesianChanged);
        registerPin(4, magnitudePin, &Vxcart2polarsdk3Gui::onPolarChanged);
        registerPin(5, anglePin, &Vxcart2polarsdk3Gui::onPolarChanged);
    }
    ~Vxcart2polarsdk3Gui() override = default;

    // Called by the host once at start: writes the list of the range modes.
    int32_t startUp() override
    {
        try {
            modeListPin.assign(u"180,360");
        } catch (const std::bad_alloc&) {
            return gmpi::MP_FAIL;
        }
        return gmpi::MP_OK;
    }

    // Handler of pins 0, 2 and 3: sends the angle, then the magnitude.
    void onCartesianChanged()
    {
        x = xPin.value();
        y = yPin.value();
        xSquared = x * x;
        ySquared = y * y;
        cartesianMagnitude = sqrtf(xSquared + ySquared);
        const int32_t requestedMode = rangeModePin.value();
        clampedMode = requestedMode < 0 ? 0 : (requestedMode > 1 ? 1 : requestedMode);
        cartesianAngle = (atan2f(y, x) * 180.0f) / pi;
        if (clampedMode == 1 && cartesianAngle < 0.0f)
            cartesianAngle = cartesianAngle + 360.0f;
        anglePin.assign(cartesianAngle);
        magnitudePin.assign(cartesianMagnitude);
    }

    // Handler of pins 4 and 5: sends x, then y. Any angle is taken.
    void onPolarChanged()
    {
        polarMagnitude = magnitudePin.value();
        polarRadians = (pi * anglePin.value()) / 180.0f;
        xPin.assign(cosf(polarRadians) * polarMagnitude);
        yPin.assign(sinf(polarRadians) * polarMagnitude);
    }

private:
    MpGuiPin<int32_t> rangeModePin;
    StringGuiPin modeListPin;
    MpGuiPin<float> xPin;
    MpGuiPin<float> yPin;
    MpGuiPin<float> magnitudePin;
    MpGuiPin<float> anglePin;

    float x = 0.0f;
    float y = 0.0f;
    float xSquared = 0.0f;
    float ySquared = 0.0f;
    float polarMagnitude = 0.0f;
    float polarRadians = 0.0f;
    float cartesianAngle = 0.0f;
    float cartesianMagnitude = 0.0f;
    int32_t clampedMode = 0;
    float pi = 3.14159274f;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Cart2PolarSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxcart2polarsdk3Gui()); });
}
