// The factory's registration-order face: registrations listed in the order
// they were made, not in key order; a repeated key keeps its first place.
#include "mp_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

gmpi::IMpUnknown* noModule() { return nullptr; }

std::vector<std::pair<int32_t, std::u16string>> listed(IMpRegistrationOrder& order)
{
    std::vector<std::pair<int32_t, std::u16string>> result;
    int32_t subtype = -1;
    const char16_t* id = nullptr;
    for (int32_t n = 0; order.describeRegistration(n, &subtype, &id) == gmpi::MP_OK; ++n)
        result.emplace_back(subtype, id);
    return result;
}

TEST(RegistrationOrderSdk, ListsRegistrationsInTheOrderMade)
{
    MpFactory factory;
    factory.addCreator(0, u"VX-Zeta", noModule);
    factory.addCreator(1, u"VX-Alpha", noModule);
    factory.addCreator(0, u"VX-Beta", noModule);
    factory.addCreator(0, u"VX-Zeta", noModule); // already present: no new place

    void* face = nullptr;
    ASSERT_EQ(factory.findInterface(MP_IID_REGISTRATION_ORDER, &face), gmpi::MP_OK);
    auto* order = static_cast<IMpRegistrationOrder*>(face);
    const std::vector<std::pair<int32_t, std::u16string>> expected = {{0, u"VX-Zeta"}, {1, u"VX-Alpha"}, {0, u"VX-Beta"}};
    EXPECT_EQ(listed(*order), expected);
    EXPECT_EQ(order->describeRegistration(3, nullptr, nullptr), gmpi::MP_NOSUPPORT);
    EXPECT_EQ(order->describeRegistration(-1, nullptr, nullptr), gmpi::MP_NOSUPPORT);
    order->dropReference();

    // describeModule still lists by (subtype, ID).
    const char16_t* first = nullptr;
    ASSERT_EQ(factory.describeModule(0, nullptr, &first), gmpi::MP_OK);
    EXPECT_EQ(std::u16string(first), u"VX-Beta");
}

} // namespace
