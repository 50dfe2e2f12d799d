#include "module_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vxfuzz {

ModuleSet::ModuleSet(const std::string& folder)
{
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error))
        if (item.is_regular_file())
            paths.push_back(item.path());
    if (error || paths.empty()) {
        std::fprintf(stderr, "no module files in %s\n", folder.c_str());
        std::exit(2);
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        try {
            loaded.push_back(std::make_unique<vxhost::ModuleFile>(path.string()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            std::exit(2);
        }
        for (auto& entry : loaded.back()->modules()) {
            const std::string name = path.filename().string() + " " + std::string(entry.id.begin(), entry.id.end());
            registered.push_back({loaded.back().get(), path.filename().string(), std::move(entry), name});
        }
    }
    std::fprintf(stderr, "fuzzing %zu module files, %zu registered modules\n", loaded.size(), registered.size());
}

std::vector<const RegisteredModule*> ModuleSet::ofSubtype(int32_t subtype) const
{
    std::vector<const RegisteredModule*> result;
    for (const RegisteredModule& m : registered)
        if (m.entry.subtype == subtype)
            result.push_back(&m);
    return result;
}

} // namespace vxfuzz
