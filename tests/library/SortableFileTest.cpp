/*
 * Tests sortFiles on SortableFile entries built in memory and sortableFileOf on entries of a real
 * folder. Each sort is checked both ways against a fixed listing whose ties show that equal keys
 * keep their listing order in either direction. Name order compares case-blind but keeps accents
 * apart.
 */
#include "library/SortableFile.h"
#include "library/LibraryTestSupport.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct Listed {
    std::string name;
    std::optional<int> day; // creation day; none: unreadable
    std::int64_t size;
};

// Paths under /library are never created on disk; day n gives a date n days after a default Date,
// and an unreadable date becomes Date::min(), which sorts before any real date. The name is the
// file name without its extension.
std::vector<SortableFile> entries(const std::vector<Listed>& listed) {
    std::vector<SortableFile> result;
    for (const auto& item : listed) {
        auto file = std::make_shared<File>(URL::fileURLWithPath("/library/" + item.name));
        const Date date = item.day ? Date() + std::chrono::hours(24 * *item.day) : Date::min();
        result.push_back({file, stringByDeletingPathExtension(item.name), date, item.size});
    }
    return result;
}

struct OrderCase {
    SortCriteria criteria;
    bool ascending;
    std::vector<std::string> expected;
};

// Names the case in test listings ("name_descending") instead of dumping its bytes.
void PrintTo(const OrderCase& order, std::ostream* out) {
    *out << rawValue(order.criteria) << (order.ascending ? "_ascending" : "_descending");
}

// Runs one test for each OrderCase below; PrintTo names each run, as in "date_ascending".
class SortFilesTest : public testing::TestWithParam<OrderCase> {};

// Listed in this order; ties are kept in it.
const std::vector<Listed> listing = {
    {"b.mp3", 2, 300}, {"A.m4a", 1, 100}, {"a.mp3", 2, 100}, {"unreadable.mp3", std::nullopt, 0},
    {"C", 3, 300},
};

// Ties, traced: b and a share day 2, A and a share the name a, b and C share 300 bytes. In the
// descending cases they still come in listing order (A before a, b before C), so descending is not
// the ascending result reversed.
TEST_P(SortFilesTest, OrdersWithTiesInListingOrder) {
    auto files = entries(listing);
    sortFiles(files, GetParam().criteria, GetParam().ascending);
    EXPECT_EQ(namesOf(filesOf(files)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    EveryOrderBothWays, SortFilesTest,
    testing::Values(OrderCase{SortCriteria::date, true, {"unreadable.mp3", "A.m4a", "b.mp3", "a.mp3", "C"}},
                    OrderCase{SortCriteria::date, false, {"C", "b.mp3", "a.mp3", "A.m4a", "unreadable.mp3"}},
                    OrderCase{SortCriteria::name, true, {"A.m4a", "a.mp3", "b.mp3", "C", "unreadable.mp3"}},
                    OrderCase{SortCriteria::name, false, {"unreadable.mp3", "C", "b.mp3", "A.m4a", "a.mp3"}},
                    OrderCase{SortCriteria::size, true, {"unreadable.mp3", "A.m4a", "a.mp3", "b.mp3", "C"}},
                    OrderCase{SortCriteria::size, false, {"b.mp3", "C", "A.m4a", "a.mp3", "unreadable.mp3"}}),
    [](const auto& info) { return testing::PrintToString(info.param); });

// Ärger comes before arm because the accent does not outweigh the letters (g before m). ete
// precedes both accented forms, and Été and été tie case-blind, so they keep their listing order.
TEST(SortFilesTest, NamesCollateCaseBlindButAccentAware) {
    auto files = entries({{"b.mp3", 1, 0},
                          {"\u00C9t\u00E9.mp3", 1, 0},
                          {"\u00C4rger.mp3", 1, 0},
                          {"arm.mp3", 1, 0},
                          {"\u00E9t\u00E9.mp3", 1, 0},
                          {"ete.mp3", 1, 0}});
    sortFiles(files, SortCriteria::name, true);
    EXPECT_EQ(namesOf(filesOf(files)),
              (std::vector<std::string>{"\u00C4rger.mp3", "arm.mp3", "b.mp3", "ete.mp3", "\u00C9t\u00E9.mp3",
                                        "\u00E9t\u00E9.mp3"}));
}

TEST(SortableFileTest, ReadsWhatTheOrderNeedsOnlyOfExistingEntries) {
    TemporaryFolder folder;
    writeFileOfSize(folder.file("take.MP3"), 7);
    std::filesystem::create_directory(folder.file("Talks"));
    std::filesystem::create_symlink(folder.file("take.MP3"), folder.file("link.mp3"));
    std::filesystem::create_symlink(folder.file("gone.mp3"), folder.file("dangling.mp3"));
    // The listing carries each entry's attributes, which sortableFileOf reads without touching the
    // disk again.
    auto listed = contentsWithAttributesOfDirectoryAtURL(URL::fileURLWithPath(folder.path(), true));
    ASSERT_TRUE(listed);
    auto make = [&](const std::string& name) -> std::optional<SortableFile> {
        for (const auto& entry : *listed)
            if (entry.url.lastPathComponent() == name) return sortableFileOf(entry);
        return std::nullopt;
    };
    // The name loses its extension, the size is the byte count, and the creation date is a real
    // one, later than a default Date.
    auto take = make("take.MP3");
    ASSERT_TRUE(take);
    EXPECT_EQ(take->name, "take");
    EXPECT_EQ(take->size, 7);
    EXPECT_GT(take->creationDate, Date());
    EXPECT_TRUE(make("Talks"));
    EXPECT_TRUE(make("link.mp3"));
    // A dangling link gives no entry; missing.mp3 is absent from the listing, so make returns
    // nothing without calling sortableFileOf.
    EXPECT_FALSE(make("dangling.mp3"));
    EXPECT_FALSE(make("missing.mp3"));
}

} // namespace
