// Shared helpers of the test executables.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vxhost {
class ModuleFile;
}

namespace vxtest {

// Path of a built module file, e.g. modulePath("VX-DSP-SDK3.sem").
std::string modulePath(const std::string& fileName);

// File names of every built module file (.sem and .dll), sorted.
std::vector<std::string> moduleFileNames();

// A built module file, loaded on first use and kept loaded for the whole
// test program: the same object for every call with the same name.
const vxhost::ModuleFile& loadedModuleFile(const std::string& fileName);

inline const vxhost::ModuleFile& dspFile() { return loadedModuleFile("VX-DSP-SDK3.sem"); }
inline const vxhost::ModuleFile& guiFile() { return loadedModuleFile("VX-GUI-SDK3.sem"); }
inline const vxhost::ModuleFile& balanceFile() { return loadedModuleFile("Vxbalance.sem"); }
inline const vxhost::ModuleFile& voltsFile() { return loadedModuleFile("Vxvoltstodb.sem"); }
inline const vxhost::ModuleFile& rescaleFile() { return loadedModuleFile("Vxrescale2.sem"); }
inline const vxhost::ModuleFile& resetFile() { return loadedModuleFile("qv_DoubleClickReset.dll"); }

inline uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

inline float fromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

inline uint64_t bitsOfDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return bits;
}

// Names of parameterised tests (the last argument of
// INSTANTIATE_TEST_SUITE_P): a case's `name` field, or its module `id` with
// all but ASCII letters and digits dropped ("VX-BiQuadSDK3" -> VXBiQuadSDK3).
std::string testNameOfId(const std::u16string& id);

struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return std::string(info.param.name);
    }
};

struct ModuleIdName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return testNameOfId(info.param.id);
    }
};

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

// Runs vxhost with the given arguments (no shell involved).
CommandResult runVxhost(const std::vector<std::string>& args);

#ifndef _WIN32
// What vxhost may not do when run by the runVxhost below.
struct Restrictions {
    // Bytes a file may grow to (RLIMIT_FSIZE, SIGXFSZ as the system leaves
    // it). Negative for no limit.
    int64_t fileSizeLimit = -1;
    // Run as user and group nobody (65534) when the tests run as root, so
    // that file permissions hold for vxhost.
    bool unprivileged = false;
};
CommandResult runVxhost(const std::vector<std::string>& args, const Restrictions& restrictions);
// Whether vxhost run unprivileged can start and read these paths: under
// root, a checkout in a folder closed to others keeps user nobody out.
bool unprivilegedReaches(const std::vector<std::string>& paths);
#endif

// This process's ID.
unsigned long processId();

// A path under testing::TempDir() that no other process and no other test
// uses: TempDir() + prefix + "_" + process ID + "_" + a random tag chosen
// once per process + "_" + the running test's suite and name + suffix, e.g.
// uniqueTempPath("vxhost_cli_png", ".png"). The same arguments give the same
// path within a test. Nothing is created; whatever is at the path when the
// test ends (or, for a path asked for outside any test, when the program
// ends) is removed, with all it holds.
std::string uniqueTempPath(const std::string& prefix, const std::string& suffix = "");

// Splits text into lines (without the line ends).
std::vector<std::string> lines(const std::string& text);

// `vxhost list` output: module ID -> (subtype text, number of pins).
std::map<std::string, std::pair<std::string, int32_t>> listedModules(const std::string& listOutput);

} // namespace vxtest

// Compares two floats bit for bit, printing both values on failure.
#define EXPECT_FLOAT_BITS(expected, actual)                                                   \
    EXPECT_EQ(::vxtest::bitsOf(static_cast<float>(expected)), ::vxtest::bitsOf(actual))      \
        << "expected " << static_cast<float>(expected) << " got " << (actual)

// The same for doubles.
#define EXPECT_DOUBLE_BITS(expected, actual)                                                  \
    EXPECT_EQ(::vxtest::bitsOfDouble(expected), ::vxtest::bitsOfDouble(actual))              \
        << "expected " << (expected) << " got " << (actual)
