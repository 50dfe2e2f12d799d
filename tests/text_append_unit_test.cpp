// Text append's joined length, called directly with lengths no test could
// allocate (the module's source is compiled in).
#include "VxtextappendGui.cpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// The joined text may grow to the longest text a pin can send, 2^30 - 1
// units; one unit more and the join is refused before anything is built.
TEST(TextAppendJoin, JoinedLengthStopsAtTheLongestSendableText)
{
    constexpr size_t longest = StringGuiPin::maxSendableUnits;
    constexpr size_t huge = std::numeric_limits<size_t>::max();
    struct Case {
        size_t joined;
        size_t part;
        std::optional<size_t> after; // none: refused
    };
    const Case cases[] = {
        {0, 0, 2},
        {1, 3, 6},
        {longest - 7, 5, longest},
        {longest - 7, 6, std::nullopt},
        {0, longest - 2, longest},
        {0, longest - 1, std::nullopt},
        {longest - 2, 0, longest},
        {longest - 1, 0, std::nullopt},
        {longest, 0, std::nullopt},
        {0, longest, std::nullopt},
        {size_t{1} << 29, size_t{1} << 29, std::nullopt}, // 2^30 + 2 units: its byte count would wrap negative
        {0, huge, std::nullopt},
        {huge, huge, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.joined << " + " << c.part);
        if (c.after)
            EXPECT_EQ(VxtextappendGui::joinedLengthWithPart(c.joined, c.part), *c.after);
        else
            EXPECT_THROW(VxtextappendGui::joinedLengthWithPart(c.joined, c.part), std::length_error);
    }
}

} // namespace
