// "VX-7SegmentSDK3": lights the seven segments a to g (pins 1 to 7, 1.0 lit,
// 0.0 dark) of a seven-segment display for a decimal digit (pin 0).
#include "mp_factory.h"
#include "mp_gui.h"

class Vx7segmentsdk3Gui : public MpGuiBase {
public:
    Vx7segmentsdk3Gui()
    {
        registerPin(0, digitPin, &Vx7segmentsdk3Gui::onDigitChanged);
        for (int32_t k = 0; k < segmentCount; ++k)
            registerPin(k + 1, segmentPins[k], emptyHandler);
    }
    ~Vx7segmentsdk3Gui() override = default;

    // Handler of pin 0: assigns segments a to g in order; a digit outside
    // 0 to 9 leaves them as they are.
    void onDigitChanged()
    {
        const uint32_t d = static_cast<uint32_t>(digitPin.value());
        if (d > 9)
            return;
        for (int32_t k = 0; k < segmentCount; ++k)
            segmentPins[k].assign(segmentTable[d][k]);
    }

private:
    static constexpr int32_t segmentCount = 7;

    // Segments a, b, c, d, e, f, g of each digit. The 6 has its top bar,
    // the 7 its upper-left bar f and the 9 its bottom bar.
    static constexpr float segmentTable[10][segmentCount] = {
        {1, 1, 1, 1, 1, 1, 0}, // 0
        {0, 1, 1, 0, 0, 0, 0}, // 1
        {1, 1, 0, 1, 1, 0, 1}, // 2
        {1, 1, 1, 1, 0, 0, 1}, // 3
        {0, 1, 1, 0, 0, 1, 1}, // 4
        {1, 0, 1, 1, 0, 1, 1}, // 5
        {1, 0, 1, 1, 1, 1, 1}, // 6
        {1, 1, 1, 0, 0, 1, 0}, // 7
        {1, 1, 1, 1, 1, 1, 1}, // 8
        {1, 1, 1, 1, 0, 1, 1}, // 9
    };

    MpGuiPin<int32_t> digitPin;
    MpGuiPin<float> segmentPins[segmentCount];
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-7SegmentSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vx7segmentsdk3Gui()); });
}
