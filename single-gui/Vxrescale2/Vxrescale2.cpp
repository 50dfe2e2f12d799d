// "VX-Rescale2": two-way linear rescale between value A in A's range and
// value B in B's range. A change of A maps A, held inside its range, into
// B's range; a change of B or of either range maps B back into A's range,
// unclamped. An empty range (or a NaN width) gives the start of the other
// range. NaN results are never sent (this file's float rule).
#include "mp_factory.h"
#include "mp_gui2.h"

class VxrescaleGui : public SeGuiInvisibleBase {
public:
    VxrescaleGui()
    {
        registerPin(valueAPin, &VxrescaleGui::onInputValueChanged);
        registerPin(startBPin, &VxrescaleGui::onOutputOrRangeChanged);
        registerPin(endBPin, &VxrescaleGui::onOutputOrRangeChanged);
        registerPin(startAPin, &VxrescaleGui::onOutputOrRangeChanged);
        registerPin(endAPin, &VxrescaleGui::onOutputOrRangeChanged);
        registerPin(valueBPin, &VxrescaleGui::onOutputOrRangeChanged);
    }
    ~VxrescaleGui() override = default;

    // Handler of pin 0, run by the SDK on every notification of it: A to B.
    void onInputValueChanged()
    {
        const float a = valueAPin.value();
        const float b0 = startBPin.value();
        const float b1 = endBPin.value();
        const float a0 = startAPin.value();
        const float a1 = endAPin.value();

        // A held inside [a0, a1]; ordered comparisons, so a NaN on either
        // side picks the second operand.
        const float m = a0 > a ? a0 : a;
        const float x = a1 > m ? m : a1;
        const float d = a0 - a1;
        float b;
        if (d == 0.0f || d != d)
            b = b0;
        else
            b = ((a0 - x) / d) * (b1 - b0) + b0;
        valueBPin.assign(b); // pin 0 keeps a value outside the range
    }

    // Handler of pins 1 to 5, run by the SDK on every notification of them:
    // B to A, without a clamp.
    void onOutputOrRangeChanged()
    {
        const float b0 = startBPin.value();
        const float b1 = endBPin.value();
        const float a0 = startAPin.value();
        const float a1 = endAPin.value();
        const float b = valueBPin.value();

        const float d = b0 - b1;
        float a;
        if (d == 0.0f || d != d)
            a = a0;
        else
            a = ((b0 - b) / d) * (a1 - a0) + a0;
        valueAPin.assign(a);
    }

private:
    MpGuiPin<float> valueAPin; // 0
    MpGuiPin<float> startBPin; // 1
    MpGuiPin<float> endBPin;   // 2
    MpGuiPin<float> startAPin; // 3
    MpGuiPin<float> endAPin;   // 4
    MpGuiPin<float> valueBPin; // 5
};

namespace {
const int32_t registration = registerModuleCreator(2, u"VX-Rescale2",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface2B*>(new VxrescaleGui()); });
}
