// "VX-Text-CapitalSDK3": copies a text (pin 0) to the result (pin 2),
// upper-casing the letters a to z while pin 1 is true.
#include "mp_factory.h"
#include "mp_gui.h"

#include <string>

class Vxtextcapitalsdk3Gui : public MpGuiBase {
public:
    Vxtextcapitalsdk3Gui()
    {
        registerPin(0, sourcePin, &Vxtextcapitalsdk3Gui::onCapitalInputChanged);
        registerPin(1, upperCasePin, &Vxtextcapitalsdk3Gui::onCapitalInputChanged);
        registerPin(2, resultPin, emptyHandler);
    }
    ~Vxtextcapitalsdk3Gui() override = default;

    // Handler of pins 0 and 1. Only U+0061 to U+007A change, unit by unit;
    // accented and non-Latin letters pass as they are.
    void onCapitalInputChanged()
    {
        std::u16string text = sourcePin.value();
        if (!text.empty() && upperCasePin.value() != 0) {
            for (char16_t& unit : text)
                if (unit >= u'a' && unit <= u'z')
                    unit = static_cast<char16_t>(unit - 32);
        }
        resultPin.assign(text);
    }

private:
    StringGuiPin sourcePin;
    MpGuiPin<bool> upperCasePin;
    StringGuiPin resultPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Text-CapitalSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxtextcapitalsdk3Gui()); });
}
