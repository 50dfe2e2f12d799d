// What the vxhost commands share: options, numbers, quoting, module files
// and the check of standard output.
#include "module_file.h"
#include "text.h"
#include "vxhost.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vxhost {

// Shown after each command's help by printHelp and after the full usage in main. The statuses it
// names are the ones main returns: 1 for RunError and 2 for UsageError.
const char* const exitStatusHelp =
    "Exit status: 0 done; 1 a failure while running (a module file that does not\n"
    "load or has no factory, a module that refuses to be created, a file that\n"
    "cannot be read or written, standard output included, out of memory); 2\n"
    "arguments that do not parse or make no sense. Errors are one line on\n"
    "standard error.\n";

namespace {

// An argument that begins with '-' and then not a digit (a negative number
// is a value or a step).
bool looksLikeOption(const std::string& a)
{
    // "-x" counts as an option, but "-3" and "-0.5" do not, and neither does "-" alone, being only
    // one character.
    return a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]));
}

} // namespace

// Makes two passes over args. The first looks only for --help or -h where an option could stand,
// and returns false on finding one, so asking for help never trips over a bad option. The second
// gives each option's value to its apply and every other argument, in order, to positional.
// Unknown options and missing values throw UsageError.
bool parseArguments(const std::vector<std::string>& args, const std::vector<Option>& options,
    const std::function<void(const std::string&)>& positional)
{
    auto find = [&](const std::string& a) {
        return std::find_if(options.begin(), options.end(), [&](const Option& o) { return a == o.name; });
    };
    // Help is asked for where an option may stand, before anything is
    // checked: not by an option's value, nor after "--".
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--")
            break;
        if (a == "--help" || a == "-h")
            return false;
        const auto option = find(a);
        // Skips the value of a known value-taking option, so in "--png -h" the -h is a file name,
        // not a request for help.
        if (looksLikeOption(a) && option != options.end() && option->takesValue)
            ++i;
    }
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only the first "--" ends the options; a later one reaches positional as an ordinary
        // argument.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        // Every argument after "--", and every one not shaped like an option (e.g. "-1.5" or
        // "0=nan"), goes to positional in order.
        if (optionsEnded || !looksLikeOption(a)) {
            positional(a);
            continue;
        }
        const auto option = find(a);
        if (option == options.end())
            throw UsageError("unknown option " + quote(a));
        if (!option->takesValue) {
            option->apply(std::string());
            continue;
        }
        if (i + 1 >= args.size())
            throw UsageError("option " + a + " needs a value");
        // The value is taken as it is, even if it starts with '-', e.g. "--rect -5,0,0,10".
        option->apply(args[++i]);
    }
    return true;
}

int printHelp(const char* help)
{
    std::fputs(help, stdout);
    std::fputs("\n", stdout);
    std::fputs(exitStatusHelp, stdout);
    return 0;
}

std::string quote(const std::string& argument)
{
    // Every message that echoes an argument goes through this, so all of them show it the same
    // way.
    return quotedUtf8(argument, 80);
}

namespace {

// strto* skip leading white space; an argument with it does not parse.
bool noLeadingSpace(const std::string& text)
{
    // Empty text also fails here, which the callers rely on: the value stays 0 and end stays null,
    // so their end check rejects it.
    return !text.empty() && !std::isspace(static_cast<unsigned char>(text[0]));
}

UsageError notANumber(const std::string& text, const std::string& what, const char* kind)
{
    return UsageError(what + ": " + quote(text) + " is not " + kind);
}

std::string shortNumber(double value)
{
    // %.9g gives up to nine significant digits: 255 prints as "255" and 1e300 as "1e+300".
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

} // namespace

// Accepts anything strtod reads, provided it uses the whole text, and then requires a finite value
// within [lowest, highest], bounds included. "inf" and "nan" parse but fail with the range
// message.
double parseNumber(const std::string& text, const std::string& what, double lowest, double highest)
{
    char* end = nullptr;
    const double value = noLeadingSpace(text) ? std::strtod(text.c_str(), &end) : 0.0;
    // end equals the start when nothing was read, and falls short of the end on trailing text such
    // as "1.5x".
    if (end != text.c_str() + text.size() || end == text.c_str())
        throw notANumber(text, what, "a number");
    if (!std::isfinite(value) || value < lowest || value > highest)
        throw UsageError(what + " must be from " + shortNumber(lowest) + " to " + shortNumber(highest) + ", not " + quote(text));
    return value;
}

float parseFiniteFloat(const std::string& text, const std::string& what)
{
    char* end = nullptr;
    // strtof overflow yields an infinity, so a too-large number fails the finite check below, like
    // "inf" and "nan" do.
    const float value = noLeadingSpace(text) ? std::strtof(text.c_str(), &end) : 0.0f;
    if (end != text.c_str() + text.size() || end == text.c_str())
        throw notANumber(text, what, "a number");
    if (!std::isfinite(value))
        throw UsageError(what + " must be a finite number within the range of a float, not " + quote(text));
    return value;
}

// Unlike parseFiniteFloat, accepts nan and inf as numbers and tells trailing text, bad nan
// payloads and overflow apart. errno is cleared first because strtof sets it only on a range
// error.
FloatText readFloat(const std::string& text, float& value)
{
    char* end = nullptr;
    errno = 0;
    value = noLeadingSpace(text) ? std::strtof(text.c_str(), &end) : 0.0f;
    if (end != text.c_str() + text.size() || end == text.c_str())
        return FloatText::NotANumber;
    // nan(CHARS) takes letters, digits and underscores, as C has it; some
    // runtimes take any characters there.
    static const char nanChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
    const size_t open = text.find('(');
    // After '(' only nanChars may appear up to the last character. Example: in "nan(x1)" the first
    // other character is the final one, so it passes; in "nan(a-b)" the '-' comes earlier, so it
    // is rejected.
    if (open != std::string::npos && text.find_first_not_of(nanChars, open + 1) != text.size() - 1)
        return FloatText::NotANumber;
    // "inf" is inf; a number beyond the largest float is not.
    if (errno == ERANGE && std::isinf(value))
        return FloatText::TooLarge;
    return FloatText::Number;
}

float parseFloatValue(const std::string& text, const std::string& what)
{
    float value = 0.0f;
    switch (readFloat(text, value)) {
    case FloatText::NotANumber:
        throw notANumber(text, what, "a number");
    case FloatText::TooLarge:
        throw UsageError(what + ": " + quote(text) + " is too large for a float");
    case FloatText::Number:
        break;
    }
    return value;
}

// Base 10 only, so "0x10" fails on trailing text; the bounds are inclusive.
int64_t parseInteger(const std::string& text, const std::string& what, int64_t lowest, int64_t highest)
{
    char* end = nullptr;
    errno = 0;
    const long long value = noLeadingSpace(text) ? std::strtoll(text.c_str(), &end, 10) : 0;
    if (end != text.c_str() + text.size() || end == text.c_str())
        throw notANumber(text, what, "an integer");
    // ERANGE catches values beyond long long, which strtoll clamps to its limits.
    if (errno == ERANGE || value < lowest || value > highest)
        throw UsageError(what + " must be an integer from " + std::to_string(lowest) + " to " + std::to_string(highest) +
                         ", not " + quote(text));
    return value;
}

int32_t parseInt32(const std::string& text, const std::string& what)
{
    return static_cast<int32_t>(parseInteger(text, what, INT32_MIN, INT32_MAX));
}

// Lowercase, two digits per byte with the high nibble first: {0x0A, 0xFF} gives "0aff", and an
// empty vector gives "".
std::string hexOf(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::unique_ptr<ModuleFile> openModuleFile(const std::string& path)
{
    try {
        // Only ModuleFileError becomes a RunError (exit status 1); anything else passes through
        // unchanged.
        return std::make_unique<ModuleFile>(path);
    } catch (const ModuleFileError& e) {
        throw RunError("module file " + quote(path) + ": " + e.reason());
    }
}

// Returns the id in UTF-16 when the file's subtype for it matches the requested side; either GUI
// subtype counts as the GUI side. A module of the other side is a usage error that names the
// command to use; any other subtype is reported as no such module.
std::u16string requireModule(const ModuleFile& file, const std::string& path, const std::string& id, Side side)
{
    const std::u16string wide = utf8ToUtf16(id);
    const int32_t subtype = file.subtypeOf(wide);
    const bool audio = subtype == gmpi::MP_SUB_TYPE_AUDIO;
    const bool gui = subtype == gmpi::MP_SUB_TYPE_GUI || subtype == gmpi::MP_SUB_TYPE_GUI2;
    if ((side == Side::Audio && audio) || (side == Side::Gui && gui))
        return wide;
    if (audio)
        throw UsageError(quote(id) + " is an audio-side module: run it with vxhost audio");
    if (gui)
        throw UsageError(quote(id) + " is a GUI-side module: run it with vxhost gui (or vxhost paint if it draws)");
    throw UsageError("no module " + quote(id) + " in " + quote(path) + " (vxhost list shows its modules)");
}

void checkOutput(bool flush)
{
    // With flush false this does nothing unless a write has already failed. With flush true,
    // buffered output is pushed out, so a late write failure still becomes a RunError.
    if (!flush && !std::ferror(stdout))
        return;
    // Flushing again after a failure tells why it failed.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // errno is kept at once, before building the message can change it; a zero means no reason
        // is known.
        const int error = errno;
        throw RunError(std::string("cannot write standard output") + (error != 0 ? std::string(": ") + std::strerror(error) : ""));
    }
}

} // namespace vxhost
