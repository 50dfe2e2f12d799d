/*
 * Runs the gui command: it creates one GUI-side module from a module file, feeds it pin values
 * given as steps and prints what the module sends back. Arguments after FILE and ID become
 * GuiSteps as they are read. raw:HEX values become bytes at once; the others wait for
 * prepareGuiSteps, which types them by the module's pins and installs the printer for what the
 * module sends. runGuiSteps then stores and/or notifies each pin in order, and reportResult puts
 * any non-zero result code on standard error. runPaint reuses these step functions in the same
 * order: parse, open, create, prepare, start up, run.
 */
#include "gui_host.h"
#include "module_file.h"
#include "text.h"
#include "vxhost.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace vxhost {

// Printed by printHelp on --help and listed in main's full usage.
const char* const guiHelp =
    "vxhost gui FILE ID [--no-startup] STEP...\n"
    "    Creates one GUI-side module, calls startUp (unless --no-startup), runs\n"
    "    the steps in order and prints every value the module sends as PIN=VALUE\n"
    "    (floats %.9g, ints decimal, bools the byte's value, text \"UTF-8\" with\n"
    "    \\\", \\\\ and \\uXXXX escapes, blobs hex:..., raw:... when the byte count\n"
    "    does not fit the type) and each redraw request as 'redraw'. A result\n"
    "    code other than 0 is printed as 'result CODE' on standard error.\n"
    "    PIN=VALUE             store the value, then notify the pin\n"
    "    store:PIN=VALUE       store only\n"
    "    notify:PIN            notify only\n"
    "    VALUE by the pin's type: a number (float: nan, inf, -0 accepted; int:\n"
    "    32-bit), 0/1, byte:N or int:N (bool), UTF-8 text, hex:... (blob);\n"
    "    raw:HEX sends exactly those bytes. A pin the module lacks takes the type\n"
    "    of its highest pin.\n"
    "    Examples:\n"
    "      vxhost gui build/modules/VX-GUI-SDK3.sem VX-Float-RedirSDK3 0=nan notify:0\n"
    "      vxhost gui build/modules/VX-GUI-SDK3.sem VX-Text-RedirSDK3 0=hello\n";

namespace {

// Returns -1 for a non-hex character; both cases of a to f are accepted.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two digits per byte, high digit first: "0aFF" gives {0x0A, 0xFF}. An odd count is rejected
// before any digit is read, and an empty string gives no bytes.
std::vector<uint8_t> parseHex(const std::string& digits, const std::string& what)
{
    if (digits.size() % 2 != 0)
        throw UsageError("odd number of hex digits for " + what + ": " + quote(digits));
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = hexDigit(digits[i]);
        const int low = hexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            throw UsageError("malformed hex bytes for " + what + ": " + quote(digits));
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

template <typename T>
std::vector<uint8_t> bytesOf(const T& value)
{
    // Copies the value's bytes in the machine's byte order: four bytes for a float or an int32_t.
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// raw:HEX, the same bytes whatever the pin's type.
bool isRaw(const std::string& value)
{
    return startsWith(value, "raw:");
}

// VALUE other than raw:HEX, typed by the pin's data type.
std::vector<uint8_t> parseValue(const std::string& text, int32_t dataType, const std::string& what)
{
    // Produces the bytes that storePinValue sends. That is 4 for float and int, 1 or 4 for bool, 2
    // per UTF-16 unit for text with no terminator, and the decoded hex for blobs. An unknown type,
    // including the -1 of a module without pins, asks for raw:HEX instead.
    switch (dataType) {
    case gmpi::MP_FLOAT:
        return bytesOf(parseFloatValue(text, what));
    case gmpi::MP_INT:
        return bytesOf(parseInt32(text, what));
    case gmpi::MP_BOOL:
        if (text == "0" || text == "1")
            return {static_cast<uint8_t>(text == "1" ? 1 : 0)};
        if (startsWith(text, "byte:")) {
            return {static_cast<uint8_t>(parseInteger(text.substr(5), what + " byte", 0, 255))};
        }
        if (startsWith(text, "int:"))
            return bytesOf(parseInt32(text.substr(4), what));
        throw UsageError("bool value for " + what + " must be 0, 1, byte:N or int:N, not " + quote(text));
    case gmpi::MP_TEXT: {
        const std::u16string units = utf8ToUtf16(text);
        std::vector<uint8_t> bytes(units.size() * 2);
        // memcpy is skipped for empty text, where the empty vector's data() may be null, so ""
        // sends zero bytes.
        if (!units.empty())
            std::memcpy(bytes.data(), units.data(), bytes.size());
        return bytes;
    }
    case gmpi::MP_BLOB:
        if (!startsWith(text, "hex:"))
            throw UsageError("blob value for " + what + " must be hex:... or raw:..., not " + quote(text));
        return parseHex(text.substr(4), what);
    default:
        throw UsageError("no type known for " + what + ": give the value as raw:HEX");
    }
}

// A value the module sent, in its pin's type; raw:HEX when the byte count
// does not fit the type or the pin is unknown.
std::string formatValue(const GuiRecord& record, int32_t dataType)
{
    // Each typed form needs the byte count its type implies: 4 for float and int, 1 for bool, an
    // even count for text. Any other count falls through to raw. Example: a float pin sending 4
    // bytes of 1.5f prints "1.5", but the same pin sending 3 bytes prints raw:HEX.
    const size_t n = record.bytes.size();
    char number[64];
    switch (dataType) {
    case gmpi::MP_FLOAT:
        if (n == 4) {
            std::snprintf(number, sizeof number, "%.9g", static_cast<double>(record.asFloat()));
            return number;
        }
        break;
    case gmpi::MP_INT:
        if (n == 4)
            return std::to_string(record.asInt());
        break;
    case gmpi::MP_BOOL:
        if (n == 1)
            return std::to_string(record.bytes[0]);
        break;
    case gmpi::MP_TEXT:
        if (n % 2 == 0)
            return quotedUtf16(record.asText());
        break;
    case gmpi::MP_BLOB:
        // Blobs print as hex whatever their length; zero bytes print as just "hex:".
        return "hex:" + hexOf(record.bytes);
    default:
        break;
    }
    return "raw:" + hexOf(record.bytes);
}

} // namespace

// Takes three forms: "notify:0" gives a Notify step with no value, "store:3=abc" gives a Store and
// "3=abc" gives a Set. Only the first '=' splits, so "0=a=b" carries the value "a=b". The pin must
// parse as a 32-bit integer.
GuiStep parseGuiStep(const std::string& arg)
{
    if (startsWith(arg, "notify:"))
        return GuiStep{GuiStep::Notify, parseInt32(arg.substr(7), "notify step " + quote(arg)), {}, {}};
    GuiStep::Kind kind = GuiStep::Set;
    std::string rest = arg;
    if (startsWith(arg, "store:")) {
        kind = GuiStep::Store;
        rest = arg.substr(6);
    }
    const size_t eq = rest.find('=');
    if (eq == std::string::npos)
        throw UsageError("malformed step " + quote(arg) + " (PIN=VALUE, store:PIN=VALUE or notify:PIN)");
    GuiStep step{kind, parseInt32(rest.substr(0, eq), "pin of step " + quote(arg)), rest.substr(eq + 1), {}};
    // Bytes that no type changes are read before the module file is loaded.
    if (isRaw(step.valueText))
        step.bytes = parseHex(step.valueText.substr(4), "pin " + std::to_string(step.pin));
    return step;
}

void prepareGuiSteps(GuiModule& module, std::vector<GuiStep>& steps)
{
    // Values are typed by the pin; an index the module does not have yet
    // takes the type of its highest pin (pins made on demand continue it).
    const int32_t fallbackType = module.pins().empty() ? -1 : module.pins().back().dataType;
    // Notify steps carry no value, and raw steps already have their bytes.
    for (GuiStep& step : steps) {
        if (step.kind == GuiStep::Notify || isRaw(step.valueText))
            continue;
        const PinInfo* pin = module.pin(step.pin);
        step.bytes = parseValue(step.valueText, pin != nullptr ? pin->dataType : fallbackType,
            "pin " + std::to_string(step.pin));
    }

    // The callback holds a reference to module, so it must not run once the module is gone. Redraw
    // requests print "redraw". A value from an unknown pin refreshes the pin list once, and a pin
    // still unknown after that prints as raw.
    module.host().onRecord = [&module](const GuiRecord& record) {
        if (record.kind == GuiRecord::Redraw) {
            std::printf("redraw\n");
            return;
        }
        if (module.pin(record.pin) == nullptr)
            module.refreshPins();
        const PinInfo* pin = module.pin(record.pin);
        std::printf("%d=%s\n", record.pin, formatValue(record, pin != nullptr ? pin->dataType : -1).c_str());
    };
}

void reportResult(int32_t result)
{
    // stdout is flushed first so that, when both streams go to one place, the result line follows
    // what was already printed.
    if (result != gmpi::MP_OK) {
        std::fflush(stdout);
        std::fprintf(stderr, "result %d\n", result);
    }
}

void runGuiSteps(GuiModule& module, const std::vector<GuiStep>& steps)
{
    // A Set step stores and then notifies, a Store step only stores and a Notify step only
    // notifies; each call's result is reported on its own.
    for (const GuiStep& step : steps) {
        if (step.kind != GuiStep::Notify)
            reportResult(module.storePinValue(step.pin, step.bytes.data(), static_cast<int32_t>(step.bytes.size())));
        if (step.kind != GuiStep::Store)
            reportResult(module.firePinHandler(step.pin));
    }
}

// The first two positional arguments are FILE and ID. Each later one is parsed as a step at once,
// so a bad step is a usage error before anything loads. The returned function refers to both
// vectors, which must outlive it.
std::function<void(const std::string&)> fileIdThenSteps(std::vector<std::string>& positional, std::vector<GuiStep>& steps)
{
    return [&positional, &steps](const std::string& a) {
        if (positional.size() < 2)
            positional.push_back(a);
        else
            steps.push_back(parseGuiStep(a));
    };
}

std::unique_ptr<GuiModule> createGuiModule(const ModuleFile& file, const std::u16string& id)
{
    try {
        // Only GuiCreationError becomes a RunError (exit status 1); other exceptions pass through
        // unchanged.
        return std::make_unique<GuiModule>(file, id);
    } catch (const GuiCreationError& e) {
        throw RunError("module " + quote(utf16ToUtf8(id)) + " refuses to be created: " + e.what());
    }
}

int runGui(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    std::vector<GuiStep> steps;
    bool startUp = true;
    const std::vector<Option> options = {
        {"--no-startup", false, [&](const std::string&) { startUp = false; }},
    };
    // Help returns before any usage check, so "vxhost gui --help" needs no FILE or ID.
    const bool parsed = parseArguments(args, options, fileIdThenSteps(positional, steps));
    if (!parsed)
        return printHelp(guiHelp);
    if (positional.size() != 2)
        throw UsageError("usage: vxhost gui FILE ID [--no-startup] STEP... (see vxhost gui --help)");

    const std::unique_ptr<ModuleFile> file = openModuleFile(positional[0]);
    const std::u16string id = requireModule(*file, positional[0], positional[1], Side::Gui);
    const std::unique_ptr<GuiModule> module = createGuiModule(*file, id);
    // Steps are typed only now, because the pin types come from the created module. This also
    // installs the output printer before startUp can send values.
    prepareGuiSteps(*module, steps);
    if (startUp)
        reportResult(module->startUp());
    runGuiSteps(*module, steps);
    return 0;
}

} // namespace vxhost
