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
        registerPin(0, source, &Vxtextsubstrsdk3Gui::onSubstringInputChanged);
        registerPin(1, start, &Vxtextsubstrsdk3Gui::onSubstringInputChanged);
        registerPin(2, count, &Vxtextsubstrsdk3Gui::onSubstringInputChanged);
        registerPin(3, substring, emptyHandler);
        registerPin(4, length, emptyHandler);
    }
    ~Vxtextsubstrsdk3Gui() override = default;

    // Handler of pins 0 to 2: sends the length before the substring. A start
    // outside the text moves to its nearest end; a count beyond the end is
    // cut at it.
    void onSubstringInputChanged()
    {
        const std::u16string text = source.value();
        const int32_t n = static_cast<int32_t>(text.size());
        if (n == 0) {
            length.assign(0);
            substring.assign(std::u16string());
            return;
        }
        length.assign(n);
        int32_t from = start.value();
        if (from < 0)
            from = 0;
        if (from > n)
            from = n;
        const int32_t units = count.value();
        substring.assign(units < 0 ? text.substr(static_cast<size_t>(from))
                                   : text.substr(static_cast<size_t>(from), static_cast<size_t>(units)));
    }

private:
    StringGuiPin source;
    MpGuiPin<int32_t> start;
    MpGuiPin<int32_t> count;
    StringGuiPin substring;
    MpGuiPin<int32_t> length;
};

namespace {
const int32_t registration = registerModuleCreator(1, u"VX-Text-SubstrSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpUserInterface*>(new Vxtextsubstrsdk3Gui()); });
}
