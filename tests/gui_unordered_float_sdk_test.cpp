// The float rule of module files built with VX_GUI_FLOAT_UNORDERED_EQUAL: a
// NaN on either side counts as equal, so a NaN is never sent and a stored
// NaN is never replaced.
#define VX_GUI_FLOAT_UNORDERED_EQUAL 1
#include "mp_gui.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

class CountingHost final : public gmpi::IGuiHost {
public:
    int32_t findInterface(const gmpi::MpGuid& iid, void** returnInterface) override
    {
        *returnInterface = iid == gmpi::MP_IID_GUI_HOST ? static_cast<gmpi::IGuiHost*>(this) : nullptr;
        return *returnInterface != nullptr ? gmpi::MP_OK : gmpi::MP_NOSUPPORT;
    }
    int32_t holdReference() override { return 1; }
    int32_t dropReference() override { return 1; }
    int32_t acceptPinValue(int32_t, int32_t, int32_t byteCount, const void* data) override
    {
        float v = 0.0f;
        if (byteCount == 4)
            std::memcpy(&v, data, 4);
        sent.push_back(v);
        return gmpi::MP_OK;
    }
    std::vector<float> sent;
};

class OneFloat : public MpGuiBase {
public:
    OneFloat() { registerPin(0, pin); }
    MpGuiPin<float> pin;
};

TEST(GuiUnorderedFloat, NanIsNeverSentNorReplaced)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CountingHost host;
    auto* module = new OneFloat();
    ASSERT_EQ(module->bindHost(&host), gmpi::MP_OK);
    EXPECT_TRUE(vxgui::floatNanCountsAsEqual);

    module->pin.assign(nan); // 0.0 held: NaN counts as equal
    module->pin.assign(-0.0f);
    module->pin.assign(2.0f);
    module->storePinValue(0, 0, 4, &nan);
    module->pin.assign(3.0f); // NaN held: never replaced
    EXPECT_EQ(host.sent, std::vector<float>{2.0f});
    EXPECT_NE(module->pin.value(), module->pin.value());
    module->dropReference();
}

} // namespace
