// Step lists for GUI-side modules: a host's stores, notifications and
// start-up, and the values the module sends in answer, as (pin, bytes).
#pragma once

#include "gui_host.h"
#include "module_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vxtest {

using Bytes = std::vector<uint8_t>;

inline Bytes floatBytes(float v)
{
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

inline Bytes intBytes(int32_t v)
{
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

inline Bytes textBytes(const std::u16string& t)
{
    Bytes b(t.size() * 2);
    if (!t.empty())
        std::memcpy(b.data(), t.data(), b.size());
    return b;
}

// One value sent by the module.
struct Sent {
    int32_t pin;
    Bytes bytes;
    bool operator==(const Sent&) const = default;
};
using SentList = std::vector<Sent>;

inline std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    os << "pin " << s.pin << " <";
    for (size_t i = 0; i < s.bytes.size(); ++i)
        os << (i ? " " : "") << static_cast<int>(s.bytes[i]);
    return os << ">";
}

// The values sent since the last call; a redraw request shows as pin -1.
inline SentList takeSent(vxhost::GuiModule& m)
{
    SentList out;
    for (const vxhost::GuiRecord& r : m.takeRecords())
        out.push_back({r.kind == vxhost::GuiRecord::Value ? r.pin : -1, r.bytes});
    return out;
}

// A host call.
struct Step {
    enum Kind { Set, Store, Notify, StartUp } kind;
    int32_t pin;
    Bytes value;
    int32_t result; // expected result code
};

inline Step set(int32_t pin, Bytes value, int32_t result = 0) { return {Step::Set, pin, std::move(value), result}; }
inline Step store(int32_t pin, Bytes value, int32_t result = 0) { return {Step::Store, pin, std::move(value), result}; }
inline Step notify(int32_t pin, int32_t result = 0) { return {Step::Notify, pin, {}, result}; }
inline Step startUp() { return {Step::StartUp, 0, {}, 0}; }

inline int32_t runStep(vxhost::GuiModule& m, const Step& step)
{
    switch (step.kind) {
    case Step::Set:
        return m.setBytes(step.pin, step.value);
    case Step::Store:
        return m.storeBytes(step.pin, step.value);
    case Step::Notify:
        return m.firePinHandler(step.pin);
    case Step::StartUp:
        return m.startUp();
    }
    return -100;
}

// A module brought into a state by `before` (whatever it sends then is not
// looked at), then `steps`, which must send exactly `expected`.
struct Scenario {
    const char* name; // test name: letters and digits
    const char16_t* id;
    std::vector<Step> before;
    std::vector<Step> steps;
    SentList expected;
};

inline std::ostream& operator<<(std::ostream& os, const Scenario& s) { return os << s.name; }

inline void runScenario(const vxhost::ModuleFile& file, const Scenario& s)
{
    vxhost::GuiModule m(file, s.id);
    for (const Step& step : s.before)
        runStep(m, step);
    m.takeRecords();
    for (size_t i = 0; i < s.steps.size(); ++i)
        EXPECT_EQ(runStep(m, s.steps[i]), s.steps[i].result) << "step " << i;
    EXPECT_EQ(takeSent(m), s.expected);
}

} // namespace vxtest
