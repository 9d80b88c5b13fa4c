#include "platform/kits/ListingLimit.h"

#include "platform/net/URLError.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class ListingLimitTest : public testing::Test {
  protected:
    void SetUp() override { previous_ = ListingLimit::setCurrent({1000, 10, 3}); }
    void TearDown() override { ListingLimit::setCurrent(previous_); }

  private:
    ListingLimit previous_;
};

TEST_F(ListingLimitTest, TheDefaultCapIsSixtyFourMegabytesAHundredThousandEntriesAThousandPages) {
    const ListingLimit limit;
    EXPECT_EQ(limit.maximumBytes, 64u * 1024 * 1024);
    EXPECT_EQ(limit.maximumEntries, 100000u);
    EXPECT_EQ(limit.maximumPages, 1000u);
}

TEST_F(ListingLimitTest, PagesCountTogetherAndTheCapHoldsWhicheverIsPassedFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> pages; // bytes, entries
        std::string told;
    };
    const std::vector<Case> cases = {
        {"within", {{500, 5}, {500, 5}}, ""},
        {"bytes across pages", {{600, 1}, {401, 1}}, "it went past 1000 bytes"},
        {"entries across pages", {{10, 6}, {10, 5}}, "it went past 10 entries"},
        {"empty pages without end", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, "it went past 3 pages"},
        {"a count too large to add",
         {{std::numeric_limits<std::uint64_t>::max(), 0}},
         "it went past 1000 bytes"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ListingCount count;
        bool within = true;
        for (const auto& [bytes, entries] : testCase.pages)
            within = count.addPage(bytes, entries);
        EXPECT_EQ(within, testCase.told.empty());
        EXPECT_EQ(count.passed(), !testCase.told.empty());
        if (testCase.told.empty()) continue;
        EXPECT_EQ(count.passedText(), std::string(ListingCount::passedTextStart) + ": " + testCase.told);
        // Past the cap it stays past, whatever comes.
        EXPECT_FALSE(count.addPage(0, 0));
    }
}

TEST_F(ListingLimitTest, AnAnswerEndedAtItsCapIsTheListingPastTheCap) {
    ListingCount count;
    ASSERT_TRUE(count.addPage(400, 1));
    URLRequest request(URL::URLWithString("http://127.0.0.1/list"));
    count.limitAnswer(request);
    EXPECT_EQ(request.maximumAnswerBytes, std::optional<std::size_t>(600));
    const Error other = count.answerFailure(urlError(URLErrorCode::timedOut, "timed out"));
    EXPECT_EQ(other.localizedDescription, "timed out");
    EXPECT_FALSE(count.passed());
    const Error past = count.answerFailure(urlError(URLErrorCode::dataLengthExceedsMaximum, "more than 600"));
    EXPECT_EQ(past.localizedDescription,
              std::string(ListingCount::passedTextStart) + ": it went past 1000 bytes");
    EXPECT_TRUE(count.passed());
}

TEST_F(ListingLimitTest, AListingTakesTheLimitWhenItBegins) {
    ListingCount before;
    const ListingLimit lowered = ListingLimit::setCurrent({1000, 1, 3});
    ListingCount after;
    EXPECT_TRUE(before.addEntries(2));
    EXPECT_FALSE(after.addEntries(2));
    ListingLimit::setCurrent(lowered);
}

} // namespace
