// "VX-Volts2dBSDK3": converts both ways between a level (pin 0) and its
// level in decibels (pin 2) relative to a reference level (pin 1).
#include "mp_factory.h"
#include "mp_gui.h"

#include <cmath>

class Vxvolts2dbGui : public MpGuiBase {
public:
    Vxvolts2dbGui()
    {
        registerPin(0, levelPin, &Vxvolts2dbGui::onVoltsChanged);
        registerPin(1, referencePin, &Vxvolts2dbGui::onVoltsChanged);
        registerPin(2, decibelsPin, &Vxvolts2dbGui::onDecibelsChanged);
    }
    ~Vxvolts2dbGui() override = default;

    // Handler of pins 0 and 1. Level and reference are floored at 1e-6 (a
    // NaN stays); the floored values are not written back.
    void onVoltsChanged()
    {
        levelUsed = levelPin.value();
        referenceUsed = referencePin.value();
        if (levelUsed < floorLevel)
            levelUsed = floorLevel;
        if (referenceUsed < floorLevel)
            referenceUsed = floorLevel;
        decibelsPin.assign(log10f(levelUsed / referenceUsed) * 20.0f);
    }

    // Handler of pin 2. 0 dB stands in as 1e-6 dB, so it gives the reference
    // times the float next above 1; the reference is used unfloored.
    void onDecibelsChanged()
    {
        decibelsUsed = decibelsPin.value();
        if (decibelsUsed == 0.0f)
            decibelsUsed = floorLevel;
        levelPin.assign(powf(10.0f, decibelsUsed / 20.0f) * referencePin.value());
    }

private:
    static constexpr float floorLevel = 1e-6f;

    MpGuiPin<float> levelPin;
    MpGuiPin<float> referencePin;
    MpGuiPin<float> decibelsPin;

    float levelUsed = 0.0f;
    float decibelsUsed = 0.0f;
    float referenceUsed = 0.0f;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Volts2dBSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxvolts2dbGui()); });
}
