// Subcommands of the vxhost command line; each returns the exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace vxhost {

// Bad arguments: reported as one line, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int runList(const std::vector<std::string>& args);
int runAudio(const std::vector<std::string>& args);
int runGui(const std::vector<std::string>& args);

// Strict number parsing shared by the subcommands (whole text must parse).
float parseFloat(const std::string& text, const std::string& what);
long parseLong(const std::string& text, const std::string& what);
int32_t parseInt32(const std::string& text, const std::string& what);

} // namespace vxhost
