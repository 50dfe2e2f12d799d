// "VX-LogicGateB-AND-SDK3": AND over as many bool inputs as the host uses; an
// input counts as true when its byte is not 0. Pin 0 takes the result, 0 or 1.
// Pin 1 is the first input; pins 2, 3, ... are created when the host first
// stores into them (up to the SDK's highestPinIndexOnDemand).
#include "mp_factory.h"
#include "mp_gui.h"

#include <memory>
#include <new>
#include <vector>

class Vxlogicgatebandsdk3Gui : public MpGuiBase {
public:
    Vxlogicgatebandsdk3Gui()
    {
        registerPin(0, outputPin, emptyHandler);
        registerPin(1, firstInputPin, &Vxlogicgatebandsdk3Gui::recomputeGate);
    }
    // The created pins go first, in creation order; then the list, the fixed
    // pins and the base.
    ~Vxlogicgatebandsdk3Gui() override
    {
        for (auto& pin : extraPins)
            pin.reset();
    }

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
            const size_t inputsBefore = extraPins.size();
            try {
                createInputPinsUpTo(pinIndex);
            } catch (const std::bad_alloc&) {
                removeInputPinsFrom(inputsBefore);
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
        for (int32_t k = 0; k < extraPinCount; ++k)
            v = v && extraPins[static_cast<size_t>(k)]->value() != 0;
        outputPin.assign(v ? 1 : 0);
    }

private:
    // Creates the missing inputs up to pinIndex in ascending index order,
    // without handler bindings. A pin is kept only once it is in the pin map.
    void createInputPinsUpTo(int32_t pinIndex)
    {
        extraPins.reserve(static_cast<size_t>(pinIndex - 1)); // the appends below cannot fail
        while (static_cast<int32_t>(extraPins.size()) < pinIndex - 1) {
            auto pin = std::make_unique<MpGuiPin<bool>>();
            registerPin(static_cast<int32_t>(extraPins.size()) + 2, *pin);
            extraPins.push_back(std::move(pin));
            extraPinCount = static_cast<int32_t>(extraPins.size());
        }
    }

    // Undoes createInputPinsUpTo: the inputs from list position count on
    // leave the pin map and are destroyed, the last made first. Frees only,
    // so it holds even while memory stays exhausted.
    void removeInputPinsFrom(size_t count) noexcept
    {
        while (extraPins.size() > count) {
            unregisterPin(static_cast<int32_t>(extraPins.size()) + 1);
            extraPins.pop_back();
        }
        extraPinCount = static_cast<int32_t>(extraPins.size());
    }

    MpGuiPin<bool> outputPin;
    MpGuiPin<bool> firstInputPin;
    std::vector<std::unique_ptr<MpGuiPin<bool>>> extraPins; // pins 2, 3, ... in creation order
    int32_t extraPinCount = 0;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-LogicGateB-AND-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxlogicgatebandsdk3Gui()); });
}
