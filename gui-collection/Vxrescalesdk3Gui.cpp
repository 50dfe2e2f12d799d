// "VX-RescaleSDK3": maps the input value (pin 0) linearly from the input
// range [pin 1, pin 2] onto the output range [pin 3, pin 4] (pin 5).
#include "mp_factory.h"
#include "mp_gui.h"

class Vxrescalesdk3Gui : public MpGuiBase {
public:
    Vxrescalesdk3Gui()
    {
        registerPin(0, inputPin, &Vxrescalesdk3Gui::onValueOrRangeChanged);
        registerPin(1, inputStartPin, &Vxrescalesdk3Gui::onValueOrRangeChanged);
        registerPin(2, inputEndPin, &Vxrescalesdk3Gui::onValueOrRangeChanged);
        registerPin(3, outputStartPin, &Vxrescalesdk3Gui::onValueOrRangeChanged);
        registerPin(4, outputEndPin, &Vxrescalesdk3Gui::onValueOrRangeChanged);
        registerPin(5, outputPin, emptyHandler);
    }
    ~Vxrescalesdk3Gui() override = default;

    // Handler of pins 0 to 4. An empty input range with a non-empty output
    // range gives an infinity (or NaN), sent as it is.
    void onValueOrRangeChanged()
    {
        inSpan = inputEndPin.value() - inputStartPin.value();
        outSpan = outputEndPin.value() - outputStartPin.value();
        bothSpansZero = inSpan == 0.0f && outSpan == 0.0f;
        if (bothSpansZero) {
            outputPin.assign(0.0f);
            return;
        }
        // The input measured from the start of its range, so that the range
        // ends map onto the output range ends.
        const float u = inputPin.value() - inputStartPin.value();
        outputPin.assign(((outSpan * u) / inSpan) + outputStartPin.value());
    }

private:
    MpGuiPin<float> inputPin;
    MpGuiPin<float> inputStartPin;
    MpGuiPin<float> inputEndPin;
    MpGuiPin<float> outputStartPin;
    MpGuiPin<float> outputEndPin;
    MpGuiPin<float> outputPin;

    float inSpan = 0.0f;
    float outSpan = 0.0f;
    bool bothSpansZero = true;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-RescaleSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxrescalesdk3Gui()); });
}
