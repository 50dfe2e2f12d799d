// "VX-Text-AppendSDK3": joins the first part (pin 1) and any number of
// further parts (pins 2, 3, ..., created when the host first stores into
// them) into the joined text (pin 0); an edited joined text is cut at its
// first space back into the first part.
#include "mp_factory.h"
#include "mp_gui.h"

#include <new>
#include <stdexcept>
#include <string>

class VxtextappendGui : public MpGuiBase {
public:
    VxtextappendGui()
    {
        registerPin(0, joinedTextPin, &VxtextappendGui::splitJoinedText);
        registerPin(1, firstPartPin, &VxtextappendGui::joinParts);
    }
    ~VxtextappendGui() override = default;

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
        const size_t partsBefore = partPins.size();
        try {
            StringGuiPin& part = partPins.createUpTo(pinIndex);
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
            partPins.removeFrom(partsBefore);
            return gmpi::MP_FAIL;
        } catch (const std::length_error&) {
            partPins.removeFrom(partsBefore);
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
        for (size_t k = 0; k < partPins.size(); ++k)
            units = joinedLengthWithPart(units, partPins[k].value().size(), longestJoinedText);
        std::u16string parts;
        for (size_t k = 0; k < partPins.size(); ++k) {
            parts += u' ';
            parts += partPins[k].value();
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

    StringGuiPin firstPartPin;
    StringGuiPin joinedTextPin;
    // Pins 2, 3, ...; destroyed before the fixed pins, in creation order.
    OnDemandPins<StringGuiPin> partPins{*this, firstPartPinIndex};

protected:
    // The longest joined text that is built: the longest a text pin can send.
    size_t longestJoinedText = StringGuiPin::maxSendableUnits;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Text-AppendSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new VxtextappendGui()); });
}
