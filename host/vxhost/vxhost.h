// Subcommands of the vxhost command line and what they share; each command
// returns the exit status or throws one of the two errors below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vxhost {

// Arguments that do not parse or make no sense: one line, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure while running (a file that cannot be read or written, a module
// file that does not load, a module that refuses to be created): one line,
// exit status 1.
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int runList(const std::vector<std::string>& args);
int runAudio(const std::vector<std::string>& args);
int runGui(const std::vector<std::string>& args);
int runPaint(const std::vector<std::string>& args);

// Each command's usage and examples, printed by `vxhost COMMAND --help`.
extern const char* const listHelp;
extern const char* const audioHelp;
extern const char* const guiHelp;
extern const char* const paintHelp;
// What the exit statuses mean, at the end of every help text.
extern const char* const exitStatusHelp;

// ---- Arguments

// An option of a command: its name, whether a value follows it, and what
// to do with that value (empty for an option without one).
struct Option {
    const char* name;
    bool takesValue;
    std::function<void(const std::string& value)> apply;
};

// Applies the options among args, in any order, and hands every other
// argument to positional. An argument that begins with '-' and then not a
// digit is an option, up to "--", after which every argument is positional.
// Answers false, having applied nothing, when --help or -h stands where an
// option may (not as an option's value). Throws UsageError for an unknown
// option or a missing value.
bool parseArguments(const std::vector<std::string>& args, const std::vector<Option>& options,
    const std::function<void(const std::string&)>& positional);

// Prints a command's help on standard output: the exit status is 0.
int printHelp(const char* help);

// An argument as an error message quotes it: in double quotes, at most 80
// characters (then "..."), with escapes for what does not print.
std::string quote(const std::string& argument);

// ---- Numbers: the whole text must parse; throw UsageError naming `what`.

// A finite number from lowest to highest.
double parseNumber(const std::string& text, const std::string& what, double lowest, double highest);
// A finite single-precision number.
float parseFiniteFloat(const std::string& text, const std::string& what);
// How a text reads as a float: strtof must read all of it (in nan(CHARS)
// only letters, digits and underscores), and a number too large for a float
// is not taken as inf ("inf" is).
enum class FloatText { Number, NotANumber, TooLarge };
FloatText readFloat(const std::string& text, float& value);
// A sample or a value for a float pin: any float, nan, inf, -0 and
// denormals included, but a number too large for a float is an error.
float parseFloatValue(const std::string& text, const std::string& what);
// An integer from lowest to highest, the rule of every integer option: an
// optional sign and decimal digits, nothing else.
int64_t parseInteger(const std::string& text, const std::string& what, int64_t lowest, int64_t highest);
int32_t parseInt32(const std::string& text, const std::string& what);

// Lowercase hex digits of the bytes.
std::string hexOf(const std::vector<uint8_t>& bytes);

// ---- Module files

class ModuleFile;
// Loads a module file; throws RunError when it does not load.
std::unique_ptr<ModuleFile> openModuleFile(const std::string& path);
// Which side a command drives.
enum class Side { Audio, Gui };
// The ID as UTF-16, once it is known to be registered in the file for the
// side a command drives; otherwise a UsageError that names the command
// serving it.
std::u16string requireModule(const ModuleFile& file, const std::string& path, const std::string& id, Side side);

// ---- The STEP arguments of vxhost gui and vxhost paint

class GuiModule;
struct GuiStep {
    enum Kind { Set, Store, Notify } kind;
    int32_t pin;
    std::string valueText;
    std::vector<uint8_t> bytes; // raw:HEX read at once, others typed once the pin layout is known
};
// PIN=VALUE, store:PIN=VALUE or notify:PIN; throws UsageError.
GuiStep parseGuiStep(const std::string& arg);
// For parseArguments: the first two arguments other than options are FILE
// and ID, the others steps.
std::function<void(const std::string&)> fileIdThenSteps(std::vector<std::string>& positional, std::vector<GuiStep>& steps);
// Types the steps' values by the module's pins (throws UsageError) and has
// everything the module sends printed as PIN=VALUE or redraw.
void prepareGuiSteps(GuiModule& module, std::vector<GuiStep>& steps);
void runGuiSteps(GuiModule& module, const std::vector<GuiStep>& steps);
// A result code other than 0, as 'result CODE' on standard error.
void reportResult(int32_t result);
// Creates a GUI-side module; throws RunError when it refuses.
std::unique_ptr<GuiModule> createGuiModule(const ModuleFile& file, const std::u16string& id);

// ---- Output

// Throws RunError when writing standard output has failed so far; with
// flush, after writing out what is buffered.
void checkOutput(bool flush = false);

} // namespace vxhost
