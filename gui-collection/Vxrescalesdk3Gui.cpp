// "VX-RescaleSDK3": maps the input value (pin 0) linearly from the input
// range [pin 1, pin 2] onto the output range [pin 3, pin 4] (pin 5).
#include "mp_factory.h"
#include "mp_gui.h"

class Vxrescalesdk3Gui : public MpGuiBase {
public:
    Vxrescalesdk3Gui()
    {
        registerPin(0, input, &Vxrescalesdk3Gui::onValueOrRangeChanged);
        registerPin(1, inputStart, &Vxrescalesdk3Gui::onValueOrRangeChanged);
        registerPin(2, inputEnd, &Vxrescalesdk3Gui::onValueOrRangeChanged);
        registerPin(3, outputStart, &Vxrescalesdk3Gui::onValueOrRangeChanged);
        registerPin(4, outputEnd, &Vxrescalesdk3Gui::onValueOrRangeChanged);
        registerPin(5, output, emptyHandler);
    }
    ~Vxrescalesdk3Gui() override = default;

    // Handler of pins 0 to 4. An empty input range with a non-empty output
    // range gives an infinity (or NaN), sent as it is.
    void onValueOrRangeChanged()
    {
        inSpan = inputEnd.value() - inputStart.value();
        outSpan = outputEnd.value() - outputStart.value();
        bothSpansZero = inSpan == 0.0f && outSpan == 0.0f;
        if (bothSpansZero) {
            output.assign(0.0f);
            return;
        }
        // The input measured from the start of its range, so that the range
        // ends map onto the output range ends.
        const float u = input.value() - inputStart.value();
        output.assign(((outSpan * u) / inSpan) + outputStart.value());
    }

private:
    MpGuiPin<float> input;
    MpGuiPin<float> inputStart;
    MpGuiPin<float> inputEnd;
    MpGuiPin<float> outputStart;
    MpGuiPin<float> outputEnd;
    MpGuiPin<float> output;

    float inSpan = 0.0f;
    float outSpan = 0.0f;
    bool bothSpansZero = true;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-RescaleSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxrescalesdk3Gui()); });
}
