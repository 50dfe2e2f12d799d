// "VX-Text-AppendSDK3": joins the first part (pin 1) and any number of
// further parts (pins 2, 3, ..., created when the host first stores into
// them) into the joined text (pin 0); an edited joined text is cut at its
// first space back into the first part.
#include "mp_factory.h"
#include "mp_gui.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

class VxtextappendGui : public MpGuiBase {
public:
    VxtextappendGui()
    {
        registerPin(0, joinedTextPin, &VxtextappendGui::splitJoinedText);
        registerPin(1, firstPartPin, &VxtextappendGui::joinParts);
    }
    ~VxtextappendGui() override
    {
        // The part pins go first, in creation order.
        for (std::unique_ptr<StringGuiPin>& pin : extraPins)
            pin.reset();
    }

    // Called by the host once at start: joins, then splits, so a first part
    // holding a space is cut at it.
    int32_t startUp() override
    {
        try {
            joinParts();
            splitJoinedText();
        } catch (const std::bad_alloc&) {
            return gmpi::MP_FAIL;
        } catch (const std::length_error&) {
            return gmpi::MP_FAIL;
        }
        return gmpi::MP_OK;
    }

    // Called by the host to store a pin's value. A store into an index from 2
    // up to the on-demand bound first creates every part pin up to it; a
    // store into a part pin rejoins at once, as part pins have no handler.
    // A store that cannot be done (memory runs out, or the joined text would
    // be too long to send) answers -1 and changes nothing: the part is put
    // back, the part pins it created are removed again, the joined text
    // keeps its text and nothing is sent.
    int32_t storePinValue(int32_t pinIndex, int32_t subIndex, int32_t byteCount, const void* data) override
    {
        if (pinIndex > highestPinIndexOnDemand)
            return gmpi::MP_FAIL;
        if (pinIndex < firstPartPinIndex)
            return storeIntoPin(pinIndex, subIndex, byteCount, data);
        const size_t partsBefore = extraPins.size();
        try {
            createPartPinsUpTo(pinIndex);
            StringGuiPin& part = *extraPins[static_cast<size_t>(pinIndex - firstPartPinIndex)];
            // The new text is decoded before it goes in, and the earlier one
            // comes back whole: putting it back allocates nothing and holds
            // even while memory stays exhausted.
            std::u16string earlier = part.exchangeValue(StringGuiPin::decodeValue(byteCount, data));
            try {
                joinParts();
            } catch (...) {
                part.exchangeValue(std::move(earlier));
                throw;
            }
            return gmpi::MP_OK;
        } catch (const std::bad_alloc&) {
            removePartPinsFrom(partsBefore);
            return gmpi::MP_FAIL;
        } catch (const std::length_error&) {
            removePartPinsFrom(partsBefore);
            return gmpi::MP_FAIL;
        }
    }

    // Handler of pin 1, also run after a store into a part pin: every part
    // is enclosed by one space on each side. A joined text too long to send
    // is not built: pin 0 keeps its text and std::length_error goes to the
    // caller.
    void joinParts()
    {
        size_t units = firstPartPin.value().size();
        for (int32_t k = 0; k < extraPinCount; ++k)
            units = joinedLengthWithPart(units, extraPins[static_cast<size_t>(k)]->value().size(), longestJoinedText);
        std::u16string parts;
        for (int32_t k = 0; k < extraPinCount; ++k) {
            parts += u' ';
            parts += extraPins[static_cast<size_t>(k)]->value();
            parts += u' ';
        }
        joinedTextPin.assign(firstPartPin.value() + parts);
    }

    // Handler of pin 0: the first part becomes the text before the first
    // space (all of it when there is none). The part pins stay as they are.
    void splitJoinedText()
    {
        const std::u16string text = joinedTextPin.value();
        firstPartPin.assign(text.substr(0, text.find(u' ')));
    }

    // Length of a joined text after one more part and its two spaces;
    // std::length_error once it would be longer than limit units.
    static size_t joinedLengthWithPart(size_t joinedUnits, size_t partUnits, size_t limit)
    {
        if (joinedUnits > limit || partUnits > limit - joinedUnits || limit - joinedUnits - partUnits < 2)
            throw std::length_error("joined text too long to send");
        return joinedUnits + partUnits + 2;
    }

private:
    static constexpr int32_t firstPartPinIndex = 2;

    // Creates the missing part pins up to pinIndex, in ascending index order,
    // without handler bindings.
    void createPartPinsUpTo(int32_t pinIndex)
    {
        while (static_cast<int32_t>(extraPins.size()) < pinIndex - 1) {
            auto pin = std::make_unique<StringGuiPin>();
            extraPins.reserve(extraPins.size() + 1); // the append below cannot fail
            registerPin(static_cast<int32_t>(extraPins.size()) + firstPartPinIndex, *pin);
            extraPins.push_back(std::move(pin));
            extraPinCount = static_cast<int32_t>(extraPins.size());
        }
    }

    // Undoes createPartPinsUpTo: the part pins from list position count on
    // leave the pin map and are destroyed, the last made first. Frees only,
    // so it holds even while memory stays exhausted.
    void removePartPinsFrom(size_t count) noexcept
    {
        while (extraPins.size() > count) {
            unregisterPin(static_cast<int32_t>(extraPins.size()) - 1 + firstPartPinIndex);
            extraPins.pop_back();
        }
        extraPinCount = static_cast<int32_t>(extraPins.size());
    }

    StringGuiPin firstPartPin;
    StringGuiPin joinedTextPin;
    std::vector<std::unique_ptr<StringGuiPin>> extraPins; // pins 2, 3, ... in creation order
    int32_t extraPinCount = 0;

protected:
    // The longest joined text that is built: the longest a text pin can send.
    size_t longestJoinedText = StringGuiPin::maxSendableUnits;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Text-AppendSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxtextappendGui()); });
}
