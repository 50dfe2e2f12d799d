// Every module file in the build's module folder, loaded once, with every
// registered module: new files and IDs are picked up without listing them.
#pragma once

#include "module_file.h"

#include <memory>
#include <string>
#include <vector>

namespace vxfuzz {

struct RegisteredModule {
    vxhost::ModuleFile* file;
    std::string fileName;
    vxhost::ModuleEntry entry;
    std::string name; // file and ID, for reports
};

class ModuleSet {
public:
    // Loads every file of the folder (sorted by name); exits on failure.
    explicit ModuleSet(const std::string& folder);

    // Registered modules of one subtype, in file then registry order.
    std::vector<const RegisteredModule*> ofSubtype(int32_t subtype) const;
    const std::vector<std::unique_ptr<vxhost::ModuleFile>>& files() const { return loaded; }

private:
    std::vector<std::unique_ptr<vxhost::ModuleFile>> loaded;
    std::vector<RegisteredModule> registered;
};

} // namespace vxfuzz
