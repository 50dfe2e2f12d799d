#include "test_support.h"

namespace vxtest {

std::string modulePath(const std::string& fileName)
{
    return std::string(VX_MODULE_DIR) + "/" + fileName;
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

} // namespace vxtest
