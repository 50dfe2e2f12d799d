#include "module_file.h"
#include "text.h"
#include "vxhost.h"

#include <cstdio>

namespace vxhost {

int runList(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw UsageError("usage: vxhost list FILE");
    std::unique_ptr<ModuleFile> file;
    try {
        file = std::make_unique<ModuleFile>(args[0]);
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
    for (const ModuleEntry& entry : file->modules()) {
        std::string pins;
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
