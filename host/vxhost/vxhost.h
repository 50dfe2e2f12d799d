// Subcommands of the vxhost command line; each returns the exit status.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vxhost {

// Bad arguments: reported as one line, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int runList(const std::vector<std::string>& args);
int runAudio(const std::vector<std::string>& args);
int runGui(const std::vector<std::string>& args);
int runPaint(const std::vector<std::string>& args);

// The STEP arguments of vxhost gui and vxhost paint.
class GuiModule;
struct GuiStep {
    enum Kind { Set, Store, Notify } kind;
    int32_t pin;
    std::string valueText;
    std::vector<uint8_t> bytes; // typed once the pin layout is known
};
// PIN=VALUE, store:PIN=VALUE or notify:PIN; throws UsageError.
GuiStep parseGuiStep(const std::string& arg);
// Types the steps' values by the module's pins (throws UsageError) and has
// everything the module sends printed as PIN=VALUE or redraw.
void prepareGuiSteps(GuiModule& module, std::vector<GuiStep>& steps);
void runGuiSteps(GuiModule& module, const std::vector<GuiStep>& steps);
// A result code other than 0, as 'result CODE' on standard error.
void reportResult(int32_t result);

// Strict number parsing shared by the subcommands (whole text must parse).
float parseFloat(const std::string& text, const std::string& what);
long parseLong(const std::string& text, const std::string& what);
int32_t parseInt32(const std::string& text, const std::string& what);

} // namespace vxhost
