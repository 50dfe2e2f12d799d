#include "test_support.h"

#include "module_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <set>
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

namespace {

// Removes the paths uniqueTempPath gave out: a test's when it ends, the
// others when the program ends. What cannot be removed is left.
class TempPathRemover : public testing::EmptyTestEventListener {
public:
    void add(const std::string& path, bool inTest)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        (inTest ? ofTest : ofProgram).insert(path);
    }
    void OnTestEnd(const testing::TestInfo&) override { removeAll(ofTest); }
    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        removeAll(ofTest);
        removeAll(ofProgram);
    }

private:
    void removeAll(std::set<std::string>& paths)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& path : paths) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        paths.clear();
    }

    std::mutex mutex;
    std::set<std::string> ofTest;
    std::set<std::string> ofProgram;
};

TempPathRemover& tempPathRemover()
{
    // GoogleTest owns and deletes its listeners.
    static TempPathRemover* const remover = [] {
        auto* made = new TempPathRemover;
        testing::UnitTest::GetInstance()->listeners().Append(made);
        return made;
    }();
    return *remover;
}

// The process ID and a random tag: a leftover of an earlier run whose
// process had the same ID (perhaps another user's) keeps another name.
const std::string& processTag()
{
    static const std::string tag = [] {
        uint64_t bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            bits ^= (static_cast<uint64_t>(device()) << 32) | device();
        } catch (const std::exception&) {
            // The clocks alone then.
        }
        char text[9];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>((bits ^ (bits >> 32)) & 0xffffffffu));
        return std::to_string(processId()) + "_" + text;
    }();
    return tag;
}

// ASCII letters, digits, '_' and '-' kept, anything else made '_'.
std::string fileNamePart(const std::string& text)
{
    std::string part = text;
    for (char& c : part) {
        const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
        if (!kept)
            c = '_';
    }
    return part;
}

} // namespace

std::string uniqueTempPath(const std::string& prefix, const std::string& suffix)
{
    const testing::TestInfo* const test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string testName =
        test != nullptr ? fileNamePart(std::string(test->test_suite_name()) + "_" + test->name()) : "notest";
    const std::string path = testing::TempDir() + prefix + "_" + processTag() + "_" + testName + suffix;
    tempPathRemover().add(path, test != nullptr);
    return path;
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
