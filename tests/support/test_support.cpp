#include "test_support.h"

#include "module_file.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

namespace vxtest {

std::string modulePath(const std::string& fileName)
{
    return std::string(VX_MODULE_DIR) + "/" + fileName;
}

std::vector<std::string> moduleFileNames()
{
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(VX_MODULE_DIR)) {
        const std::string suffix = item.path().extension().string();
        if (item.is_regular_file() && (suffix == ".sem" || suffix == ".dll"))
            files.push_back(item.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

const vxhost::ModuleFile& loadedModuleFile(const std::string& fileName)
{
    // Never destroyed: a module file's own statics (its factory) go at exit
    // before a static made ahead of the first load would, so dropping the
    // factory from here would call into a destroyed object. The files stay
    // loaded until the process ends, as a host keeps them.
    static auto& loaded = *new std::map<std::string, std::unique_ptr<vxhost::ModuleFile>>;
    std::unique_ptr<vxhost::ModuleFile>& file = loaded[fileName];
    if (!file)
        file = std::make_unique<vxhost::ModuleFile>(modulePath(fileName));
    return *file;
}

std::string testNameOfId(const std::u16string& id)
{
    std::string name;
    for (char16_t c : id) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            name += static_cast<char>(c);
    }
    return name;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::map<std::string, std::pair<std::string, int32_t>> listedModules(const std::string& listOutput)
{
    std::map<std::string, std::pair<std::string, int32_t>> shown;
    for (const std::string& line : lines(listOutput)) {
        std::istringstream fields(line);
        std::string subtype, id, pin;
        std::getline(fields, subtype, '\t');
        std::getline(fields, id, '\t');
        int32_t pins = 0;
        while (fields >> pin)
            ++pins;
        shown[id] = {subtype, pins};
    }
    return shown;
}

} // namespace vxtest
