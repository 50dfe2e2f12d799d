// Reads a fuzzer's input front to back as the choices of one host session.
// Past the end every read yields zero, so any input is a complete session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vxfuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : cursor(data), left(size) {}

    bool empty() const { return left == 0; }

    uint8_t u8()
    {
        if (left == 0)
            return 0;
        --left;
        return *cursor++;
    }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | (static_cast<uint32_t>(u16()) << 16); }
    int32_t i32() { return static_cast<int32_t>(u32()); }

    // A choice among count alternatives (count > 0).
    size_t pick(size_t count) { return count <= 256 ? u8() % count : u16() % count; }

    // Copies count bytes, zero-filled past the end of the input.
    void bytes(void* out, size_t count)
    {
        if (count == 0)
            return;
        const size_t taken = count < left ? count : left;
        std::memcpy(out, cursor, taken);
        std::memset(static_cast<uint8_t*>(out) + taken, 0, count - taken);
        cursor += taken;
        left -= taken;
    }

private:
    const uint8_t* cursor;
    size_t left;
};

// The module a session drives, named in reports.
inline std::string currentModule;

// A broken host invariant: reported and fatal, so the fuzzer keeps the input.
[[noreturn]] inline void violated(const char* what, long long detail = 0)
{
    std::fprintf(stderr, "host invariant broken: %s (%lld) by %s\n", what, detail, currentModule.c_str());
    std::abort();
}

inline bool isResultCode(int32_t code)
{
    return code == 0 || code == -1 || code == -2;
}

inline void checkResult(const char* call, int32_t code)
{
    if (!isResultCode(code))
        violated(call, code);
}

} // namespace vxfuzz
