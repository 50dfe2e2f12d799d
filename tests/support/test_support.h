// Shared helpers of the test executables.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vxtest {

// Path of a built module file, e.g. modulePath("VX-DSP-SDK3.sem").
std::string modulePath(const std::string& fileName);

// File names of every built module file (.sem and .dll), sorted.
std::vector<std::string> moduleFileNames();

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

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

// Runs vxhost with the given arguments (no shell involved).
CommandResult runVxhost(const std::vector<std::string>& args);

// Splits text into lines (without the line ends).
std::vector<std::string> lines(const std::string& text);

// `vxhost list` output: module ID -> (subtype text, number of pins).
std::map<std::string, std::pair<std::string, int32_t>> listedModules(const std::string& listOutput);

} // namespace vxtest

// Compares two floats bit for bit, printing both values on failure.
#define EXPECT_FLOAT_BITS(expected, actual)                                                   \
    EXPECT_EQ(::vxtest::bitsOf(static_cast<float>(expected)), ::vxtest::bitsOf(actual))      \
        << "expected " << static_cast<float>(expected) << " got " << (actual)
