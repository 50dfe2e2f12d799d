/*
 * Runs the list command: it opens the module file named by its single argument and prints one
 * tab-separated line per registered module, giving the module's subtype, its id in UTF-8 and its
 * pins.
 */
#include "module_file.h"
#include "text.h"
#include "vxhost.h"

#include <cstdio>

namespace vxhost {

// Printed by printHelp on --help and listed in main's full usage.
const char* const listHelp =
    "vxhost list FILE\n"
    "    One line per registered module: SUBTYPE<TAB>ID<TAB>PINS. SUBTYPE is the\n"
    "    side the module is registered for: 0 audio (vxhost audio), 1 GUI, 2 GUI\n"
    "    bound by the host's bindHost (vxhost gui; vxhost paint for those that\n"
    "    draw). PINS lists INDEX:CODE per pin (codes: 1 text, 4 bool, 5 audio,\n"
    "    6 float, 8 int, 10 blob), with :in or :out for audio pins.\n"
    "    Example:\n"
    "      vxhost list build/modules/VX-DSP-SDK3.sem\n"
    "      prints, among others: 0<TAB>VX-SoftclipSDK3<TAB>0:5:in 1:5:in 2:5:out\n";

int runList(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    // With no options defined, any argument that looks like an option, other than --help or -h, is
    // an unknown-option usage error.
    if (!parseArguments(args, {}, [&](const std::string& a) { positional.push_back(a); }))
        return printHelp(listHelp);
    if (positional.size() != 1)
        throw UsageError("usage: vxhost list FILE (see vxhost list --help)");
    const std::unique_ptr<ModuleFile> file = openModuleFile(positional[0]);
    for (const ModuleEntry& entry : file->modules()) {
        std::string pins;
        // Pins are space-separated INDEX:CODE pairs, and audio pins also get a direction, as in
        // the help's "2:5:out"; any direction other than MP_OUT prints as ":in".
        for (const PinInfo& pin : entry.pins) {
            if (!pins.empty())
                pins += ' ';
            pins += std::to_string(pin.index) + ':' + std::to_string(pin.dataType);
            if (pin.dataType == gmpi::MP_AUDIO)
                pins += pin.direction == gmpi::MP_OUT ? ":out" : ":in";
        }
        std::printf("%d\t%s\t%s\n", entry.subtype, utf16ToUtf8(entry.id).c_str(), pins.c_str());
    }
    return 0;
}

} // namespace vxhost
