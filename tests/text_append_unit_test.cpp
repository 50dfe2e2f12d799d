// Text append's joined length, called directly with lengths no test could
// allocate, and a module whose joined text has a small length limit (the
// module's source is compiled in).
#include "VxtextappendGui.cpp"

#include "gui_host.h"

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
            EXPECT_EQ(VxtextappendGui::joinedLengthWithPart(c.joined, c.part, longest), *c.after);
        else
            EXPECT_THROW(VxtextappendGui::joinedLengthWithPart(c.joined, c.part, longest), std::length_error);
    }
}

// Text append whose joined text may hold at most `longest` units, bound to a
// recording host.
class ShortJoinTextAppend final : public VxtextappendGui {
public:
    explicit ShortJoinTextAppend(size_t longest) { longestJoinedText = longest; }
};

class ShortJoin {
public:
    explicit ShortJoin(size_t longest) : module(new ShortJoinTextAppend(longest))
    {
        EXPECT_EQ(module->bindHost(static_cast<gmpi::IGuiHost*>(&host)), gmpi::MP_OK);
    }
    ~ShortJoin() { module->dropReference(); }
    ShortJoin(const ShortJoin&) = delete;
    ShortJoin& operator=(const ShortJoin&) = delete;

    int32_t store(int32_t pin, const std::u16string& text)
    {
        return module->storePinValue(pin, 0, static_cast<int32_t>(text.size() * 2), text.data());
    }
    // The texts sent on pin 0 since the last call.
    std::vector<std::u16string> joinedSent()
    {
        std::vector<std::u16string> texts;
        for (const vxhost::GuiRecord& record : host.records)
            if (record.kind == vxhost::GuiRecord::Value && record.pin == 0)
                texts.push_back(record.asText());
        host.records.clear();
        return texts;
    }

    vxhost::GuiHost host;
    ShortJoinTextAppend* module;
};

// A store into a part whose joined text would be too long to send answers
// -1: the joined text stays as it was and nothing is sent, and the part
// keeps its earlier text, as the next join shows; a refused store into a pin
// beyond the last leaves no new pin. A joined text of exactly the longest
// length is sent.
TEST(TextAppendJoin, PartThatMakesTheJoinedTextTooLongIsRefusedAndPutBack)
{
    ShortJoin join(12);
    EXPECT_EQ(join.store(1, u"ab"), gmpi::MP_OK);
    EXPECT_EQ(join.module->firePinHandler(1, 0), gmpi::MP_OK);
    EXPECT_EQ(join.store(2, u"cd"), gmpi::MP_OK);
    EXPECT_EQ(join.store(3, u"efgh"), gmpi::MP_OK); // 12 units
    EXPECT_EQ(join.joinedSent(), (std::vector<std::u16string>{u"ab", u"ab cd ", u"ab cd  efgh "}));

    EXPECT_EQ(join.store(3, u"efghi"), gmpi::MP_FAIL); // 13 units
    EXPECT_EQ(join.joinedSent(), std::vector<std::u16string>{});
    EXPECT_EQ(join.store(2, u"c"), gmpi::MP_OK);
    EXPECT_EQ(join.joinedSent(), std::vector<std::u16string>{u"ab c  efgh "});

    // A store into pin 5 makes pins 4 and 5, but two more parts make 15
    // units: refused, it leaves neither, and a part one unit shorter joins
    // as it would have before.
    EXPECT_EQ(join.store(5, u""), gmpi::MP_FAIL);
    EXPECT_EQ(join.joinedSent(), std::vector<std::u16string>{});
    EXPECT_EQ(join.module->pinCount(), 4);
    EXPECT_EQ(join.store(3, u"efg"), gmpi::MP_OK);
    EXPECT_EQ(join.joinedSent(), std::vector<std::u16string>{u"ab c  efg "});
}

} // namespace
