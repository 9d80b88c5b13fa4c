#include "library/FileSearch.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

TEST(FileSearchTest, MatchesTheNameWithoutExtensionIgnoringCase) {
    std::vector<std::shared_ptr<File>> files;
    for (auto name : {"talk.mp3", "Meeting TALK.m4a", "mp3 notes.wav", "other.mp3", "Talks",
                      "\u00DCn\u00EFc\u00F8d\u00E9.mp3"}) {
        files.push_back(std::make_shared<File>(URL::fileURLWithPath("/documents/" + std::string(name))));
    }
    struct Case {
        std::string text;
        Names expected;
    };
    for (const auto& entry :
         {Case{"TaLk", {"talk.mp3", "Meeting TALK.m4a", "Talks"}}, Case{"mp3", {"mp3 notes.wav"}},
          Case{".m4a", {}}, Case{"\u00FCn\u00EF", {"\u00DCn\u00EFc\u00F8d\u00E9.mp3"}},
          Case{"\u00DCN\u00CF", {"\u00DCn\u00EFc\u00F8d\u00E9.mp3"}}, Case{"nothing", {}},
          Case{"",
               {"talk.mp3", "Meeting TALK.m4a", "mp3 notes.wav", "other.mp3", "Talks",
                "\u00DCn\u00EFc\u00F8d\u00E9.mp3"}}}) {
        EXPECT_EQ(namesOf(filesMatchingSearch(files, entry.text)), entry.expected) << entry.text;
    }
    EXPECT_EQ(filesMatchingSearch(files, "other").front(), files[3]) << "the same objects, not copies";
}

} // namespace
