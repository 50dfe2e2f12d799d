// "VX-LogicGateB-AND-SDK3": AND over as many bool inputs as the host uses; an
// input counts as true when its byte is not 0. Pin 0 takes the result, 0 or 1.
// Pin 1 is the first input; pins 2, 3, ... are created when the host first
// stores into them (up to the SDK's highestPinIndexOnDemand).
#include "mp_factory.h"
#include "mp_gui.h"

#include <new>

class Vxlogicgatebandsdk3Gui : public MpGuiBase {
public:
    Vxlogicgatebandsdk3Gui()
    {
        registerPin(0, outputPin, emptyHandler);
        registerPin(1, firstInputPin, &Vxlogicgatebandsdk3Gui::recomputeGate);
    }
    ~Vxlogicgatebandsdk3Gui() override = default;

    // Host start hook: the first result, from whatever the host stored before.
    int32_t startUp() override
    {
        recomputeGate();
        return gmpi::MP_OK;
    }

    // Host store into a pin. An index of 2 or more creates the missing inputs
    // up to it and recomputes after storing; the host's notification that
    // follows finds a pin without handler. 0, or -1 for a negative index or
    // one above the bound, or when memory runs out making the inputs (the
    // ones it made are removed again): then nothing is created, stored or
    // recomputed.
    int32_t storePinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) override
    {
        if (pinIndex > highestPinIndexOnDemand)
            return gmpi::MP_FAIL;
        if (pinIndex >= 2) {
            try {
                inputPins.createUpTo(pinIndex);
            } catch (const std::bad_alloc&) {
                return gmpi::MP_FAIL;
            }
        }
        MpGuiPinBase* pin = pinAt(pinIndex);
        if (pin == nullptr)
            return gmpi::MP_FAIL;
        pin->storeRawValue(subIndex, byteCount, data);
        if (pinIndex >= 2)
            recomputeGate();
        return gmpi::MP_OK;
    }

    // Handler of pin 1; also run by startUp and by stores into created pins.
    void recomputeGate()
    {
        bool v = firstInputPin.value() != 0;
        for (size_t k = 0; k < inputPins.size(); ++k)
            v = v && inputPins[k].value() != 0;
        outputPin.assign(v ? 1 : 0);
    }

private:
    MpGuiPin<bool> outputPin;
    MpGuiPin<bool> firstInputPin;
    // Pins 2, 3, ...; destroyed before the fixed pins, in creation order.
    OnDemandPins<MpGuiPin<bool>> inputPins{*this, 2};
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateB-AND-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgatebandsdk3Gui()); });
}
