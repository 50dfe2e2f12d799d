// vxhost: loads a module file as a host would and drives one of its modules.
#include "command_line.h"
#include "vxhost.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace vxhost {

float parseFloat(const std::string& text, const std::string& what)
{
    if (text.empty())
        throw UsageError("malformed number for " + what + ": ''");
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0')
        throw UsageError("malformed number for " + what + ": '" + text + "'");
    return value;
}

long parseLong(const std::string& text, const std::string& what)
{
    if (text.empty())
        throw UsageError("malformed integer for " + what + ": ''");
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE)
        throw UsageError("malformed integer for " + what + ": '" + text + "'");
    return value;
}

int32_t parseInt32(const std::string& text, const std::string& what)
{
    const long value = parseLong(text, what);
    if (value < INT32_MIN || value > INT32_MAX)
        throw UsageError("integer out of range for " + what + ": '" + text + "'");
    return static_cast<int32_t>(value);
}

} // namespace vxhost

namespace {

const char* const helpText =
    "usage: vxhost COMMAND FILE ...\n"
    "\n"
    "  vxhost list FILE\n"
    "      One line per registered module: SUBTYPE<TAB>ID<TAB>PINS, where PINS lists\n"
    "      INDEX:CODE per pin, with :in or :out for audio pins (0:5:in 1:5:in 2:5:out).\n"
    "\n"
    "  vxhost audio FILE ID [options]\n"
    "      Runs one audio-side module and prints a CSV: frame,pinN,... for every\n"
    "      audio output, one row per frame, values as %.9g.\n"
    "      --rate HZ             sample rate (default 44100)\n"
    "      --block N             host block length (default 64)\n"
    "      --frames N            frames to run (default one block)\n"
    "      --fill V              fill every output buffer with V before each block\n"
    "                            that runs (default 0)\n"
    "      --no-startup          do not call startUp (called once by default)\n"
    "      --set PIN=VALUE       control value at frame 0 (bools 0/1)\n"
    "      --event FRAME:PIN=VALUE  control value at an absolute frame\n"
    "      --in PIN=SOURCE       audio input: a number (constant, not streaming),\n"
    "                            stream:V, sine:HZ[:AMP], or @FILE (numbers from a\n"
    "                            text file, streaming; 0 beyond its end)\n"
    "      --trace               what the module tells the host, on standard error\n"
    "\n"
    "  vxhost gui FILE ID [--no-startup] STEP...\n"
    "      Creates one GUI-side module, calls startUp (unless --no-startup), runs\n"
    "      the steps in order and prints every value the module sends as PIN=VALUE\n"
    "      (floats %.9g, ints decimal, bools the byte's value, text \"UTF-8\" with\n"
    "      \\\", \\\\ and \\uXXXX escapes, blobs hex:..., raw:... when the byte count\n"
    "      does not fit the type) and each redraw request as 'redraw'. A result\n"
    "      code other than 0 is printed as 'result CODE' on standard error.\n"
    "      PIN=VALUE             store the value, then notify the pin\n"
    "      store:PIN=VALUE       store only\n"
    "      notify:PIN            notify only\n"
    "      VALUE by the pin's type: a number (float, int; nan, inf, -0 accepted),\n"
    "      0/1, byte:N or int:N (bool), UTF-8 text, hex:... (blob); raw:HEX sends\n"
    "      exactly those bytes. A pin the module lacks takes the type of its\n"
    "      highest pin.\n"
    "\n"
    "  vxhost paint FILE ID --rect R0,R1,R2,R3 [--offer W,H] [STEP...] [--png OUT.png]\n"
    "      Creates one drawing module, calls startUp, placeIn with the four ints,\n"
    "      measureSize with the offered size (printed as 'size W H'), runs the\n"
    "      steps as vxhost gui does, paints once into a canvas of the drawing\n"
    "      area's size (width R3-R2, height R1-R0), destroys the module and\n"
    "      writes the canvas as a PNG (nothing for an empty area). Prints what\n"
    "      the module sends and every GDI+ call as it happens, one per line:\n"
    "      the function and its arguments (handles by name, colours 0xAARRGGBB,\n"
    "      texts in double quotes, a status other than Ok as '-> Name').\n"
    "      On Windows the system's GDI+ draws and no GDI+ calls are printed.\n"
    "\n"
    "Bad arguments exit with status 2 and a one-line error.\n";

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args = vxhost::commandLineArguments(argc, argv);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(helpText, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    try {
        if (command == "list")
            return vxhost::runList(args);
        if (command == "audio")
            return vxhost::runAudio(args);
        if (command == "gui")
            return vxhost::runGui(args);
        if (command == "paint")
            return vxhost::runPaint(args);
        throw vxhost::UsageError("unknown command '" + command + "' (see vxhost --help)");
    } catch (const vxhost::UsageError& e) {
        std::fprintf(stderr, "vxhost: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vxhost: %s\n", e.what());
        return 2;
    }
}
