// "VX-3DdistanceSDK3": distance of the point (pin 0, pin 1, pin 2) from the
// origin (pin 3).
#include "mp_factory.h"
#include "mp_gui.h"

#include <cmath>

class Vx3ddistancesdk3Gui : public MpGuiBase {
public:
    Vx3ddistancesdk3Gui()
    {
        registerPin(0, xPin, &Vx3ddistancesdk3Gui::onCoordinateChanged);
        registerPin(1, yPin, &Vx3ddistancesdk3Gui::onCoordinateChanged);
        registerPin(2, zPin, &Vx3ddistancesdk3Gui::onCoordinateChanged);
        registerPin(3, distancePin, emptyHandler);
    }
    ~Vx3ddistancesdk3Gui() override = default;

    // Handler of pins 0 to 2: the planar distance first, rounded to single
    // precision, then combined with z.
    void onCoordinateChanged()
    {
        x = xPin.value();
        y = yPin.value();
        z = zPin.value();
        xSquared = x * x;
        ySquared = y * y;
        zSquared = z * z;
        const float planar = sqrtf(xSquared + ySquared);
        distancePin.assign(sqrtf(planar * planar + zSquared));
    }

private:
    MpGuiPin<float> xPin;
    MpGuiPin<float> yPin;
    MpGuiPin<float> zPin;
    MpGuiPin<float> distancePin;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float xSquared = 0.0f;
    float ySquared = 0.0f;
    float zSquared = 0.0f;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-3DdistanceSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vx3ddistancesdk3Gui()); });
}
