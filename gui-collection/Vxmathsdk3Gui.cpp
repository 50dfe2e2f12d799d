// "VX-MathSDK3": applies the single-precision function chosen by an index
// (pin 0) to x (pin 2), giving the result (pin 3); pin 1 lists the
// functions for the host.
#include "mp_factory.h"
#include "mp_gui.h"

#include <cmath>
#include <new>

class Vxmathsdk3Gui : public MpGuiBase {
public:
    Vxmathsdk3Gui()
    {
        registerPin(0, functionIndexPin, &Vxmathsdk3Gui::onMathInputChanged);
        registerPin(1, functionListPin);
        registerPin(2, xPin, &Vxmathsdk3Gui::onMathInputChanged);
        registerPin(3, resultPin, emptyHandler);
    }
    ~Vxmathsdk3Gui() override = default;

    // Called by the host once at start: writes the list of the functions, in
    // index order.
    int32_t startUp() override
    {
        try {
            functionListPin.assign(u"Sin, Cos, aTan, Tan, Tanh, Exp, Log, Log10");
        } catch (const std::bad_alloc&) {
            return gmpi::MP_FAIL;
        }
        return gmpi::MP_OK;
    }

    // Handler of pins 0 and 2. An index outside 0 to 7 writes nothing.
    void onMathInputChanged()
    {
        index = functionIndexPin.value();
        x = xPin.value();
        switch (static_cast<uint32_t>(index)) {
        case 0: resultPin.assign(sinf(x)); break;
        case 1: resultPin.assign(cosf(x)); break;
        case 2: resultPin.assign(atanf(x)); break;
        case 3: resultPin.assign(tanf(x)); break;
        case 4: resultPin.assign(tanhf(x)); break;
        case 5: resultPin.assign(expf(x)); break;
        case 6: resultPin.assign(logf(x)); break;
        case 7: resultPin.assign(log10f(x)); break;
        default: break;
        }
    }

private:
    MpGuiPin<int32_t> functionIndexPin;
    StringGuiPin functionListPin;
    MpGuiPin<float> xPin;
    MpGuiPin<float> resultPin;

    int32_t index = 0;
    float x = 0.0f;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-MathSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxmathsdk3Gui()); });
}
