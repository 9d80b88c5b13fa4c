/*
 * Checks the text formatting for durations, file sizes and creation dates, and the icon chosen for
 * a file extension. Durations drop fractional seconds and switch unit at 60 and at 3600. Sizes are
 * read from real files written to a temporary folder, so fileSizeText works from the file on disk
 * rather than from a number. A missing file gives no text.
 */
#include "shared/FileTexts.h"
#include "shared/FileIcons.h"
#include "support/TemporaryFolder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(FileTextsTest, DurationText) {
    // Fractions are cut, not rounded, so 59.99 gives 00:59. 3725 splits into 1 hour, 2 minutes and
    // 5 seconds. NaN and infinity both fall back to zero seconds.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00 sec"},
        {42.9, "00:42 sec"},
        {59.99, "00:59 sec"},
        {60, "01:00 min"},
        {75, "01:15 min"},
        {3599, "59:59 min"},
        {3600, "01:00:00 hr"},
        {3725, "01:02:05 hr"},
        {3630, "01:00:30 hr"},
        {std::nan(""), "00:00 sec"},
        {std::numeric_limits<double>::infinity(), "00:00 sec"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(durationText(seconds), text) << seconds;
}

TEST(FileTextsTest, FileSizeText) {
    TemporaryFolder folder;
    // The KB rows are cut to whole kilobytes: 1536 gives 1.00 KB and 1048575 gives 1023.00 KB. The
    // MB rows keep a fraction: 1572864 gives 1.50 MB.
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "0.00 Bytes"},       {512, "512.00 Bytes"}, {1024, "1.00 KB"},    {1536, "1.00 KB"},
        {1048575, "1023.00 KB"}, {1048576, "1.00 MB"},  {1572864, "1.50 MB"},
    };
    for (const auto& [size, text] : cases) {
        const std::string path = folder.file(std::to_string(size));
        writeTextFile(path, std::string(size, 'x'));
        EXPECT_EQ(fileSizeText(URL::fileURLWithPath(path)), text) << size;
    }
    EXPECT_FALSE(fileSizeText(URL::fileURLWithPath(folder.file("missing"))));
}

TEST(FileTextsTest, CreationDateTextHasTheListFormat) {
    TemporaryFolder folder;
    writeTextFile(folder.file("take.mp3"), "x");
    auto text = creationDateText(URL::fileURLWithPath(folder.file("take.mp3")));
    ASSERT_TRUE(text);
    // "dd MMM,yy | hh:mm a", e.g. "13 Dec,26 | 01:45 PM"
    EXPECT_EQ(text->size(), 20u) << *text;
    // Characters 9 to 11 are the separator. With a two-digit day, a three-letter month and a
    // two-digit year, the date part is exactly nine characters, and the time adds eight more, for
    // 20 in all.
    EXPECT_EQ(text->substr(9, 3), " | ");
    EXPECT_FALSE(creationDateText(URL::fileURLWithPath(folder.file("missing"))));
}

TEST(FileIconsTest, IconByLowerCasedExtension) {
    // Extensions are lower-cased first, so "MP3" matches. An unknown extension, or a name with no
    // dot, gets "other".
    const std::pair<const char*, const char*> cases[] = {
        {"a.docx", "text"},     {"a.pdf", "pdf"},         {"a.zip", "zip"}, {"a.mp3", "cell_icon"},
        {"a.MP3", "cell_icon"}, {"a.m4a", "cell_icon"},   {"a.png", "img"}, {"a.mov", "video"},
        {"a.ogg", "other"},     {"noextension", "other"},
    };
    for (const auto& [path, name] : cases) {
        auto image = iconNameForExtension(path);
        ASSERT_TRUE(image) << path;
        EXPECT_EQ(image->name(), name) << path;
    }
}

} // namespace
