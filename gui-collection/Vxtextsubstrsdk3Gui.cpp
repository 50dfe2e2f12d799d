// "VX-Text-SubstrSDK3": cuts from the source text (pin 0) the units from a
// start (pin 1) on, a count of them (pin 2; negative takes the rest), into
// pin 3, and reports the source's length in UTF-16 units (pin 4).
#include "mp_factory.h"
#include "mp_gui.h"

#include <string>

class Vxtextsubstrsdk3Gui : public MpGuiBase {
public:
    Vxtextsubstrsdk3Gui()
    {
        registerPin(0, sourcePin, &Vxtextsubstrsdk3Gui::onSubstringInputChanged);
        registerPin(1, startPin, &Vxtextsubstrsdk3Gui::onSubstringInputChanged);
        registerPin(2, countPin, &Vxtextsubstrsdk3Gui::onSubstringInputChanged);
        registerPin(3, substringPin, emptyHandler);
        registerPin(4, lengthPin, emptyHandler);
    }
    ~Vxtextsubstrsdk3Gui() override = default;

    // Handler of pins 0 to 2: sends the length before the substring. A start
    // outside the text moves to its nearest end; a count beyond the end is
    // cut at it.
    void onSubstringInputChanged()
    {
        const std::u16string text = sourcePin.value();
        const int32_t n = static_cast<int32_t>(text.size());
        if (n == 0) {
            lengthPin.assign(0);
            substringPin.assign(std::u16string());
            return;
        }
        lengthPin.assign(n);
        int32_t from = startPin.value();
        if (from < 0)
            from = 0;
        if (from > n)
            from = n;
        const int32_t units = countPin.value();
        substringPin.assign(units < 0 ? text.substr(static_cast<size_t>(from))
                                   : text.substr(static_cast<size_t>(from), static_cast<size_t>(units)));
    }

private:
    StringGuiPin sourcePin;
    MpGuiPin<int32_t> startPin;
    MpGuiPin<int32_t> countPin;
    StringGuiPin substringPin;
    MpGuiPin<int32_t> lengthPin;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Text-SubstrSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxtextsubstrsdk3Gui()); });
}
