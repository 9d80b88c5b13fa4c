#include "library/FileRowTexts.h"
#include "library/LibraryTestSupport.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"
#include "support/http/TextPattern.h"

#include <gtest/gtest.h>

namespace {

TEST(FileRowTextsTest, RecordingShowsDateDurationAndSize) {
    TemporaryFolder folder;
    writeSilentWav(folder.file("Interview.wav"), 3);
    const auto texts = fileRowTexts(File(URL::fileURLWithPath(folder.file("Interview.wav"))), 3.4);
    EXPECT_EQ(texts.title, "Interview");
    EXPECT_EQ(texts.duration, "00:03 sec");
    EXPECT_EQ(texts.size, "93.00 KB");
    EXPECT_TRUE(TextPattern(R"(\d\d [A-Z][a-z]{2},\d\d \| \d\d:\d\d [AP]M)").matches(texts.date))
        << texts.date;
    EXPECT_EQ(texts.detail(), texts.date + "  |  00:03 sec |  93.00 KB");
    EXPECT_EQ(texts.accessibilityLabel(), "Interview, 00:03 sec, " + texts.date + ", 93.00 KB");
}

TEST(FileRowTextsTest, UnreadableFileStillMakesARow) {
    ConsoleCapture console;
    const auto texts = fileRowTexts(File(URL::fileURLWithPath("/no/such/take.mp3")), std::nullopt);
    EXPECT_EQ(texts.title, "take");
    EXPECT_EQ(texts.duration, "00:00 sec");
    EXPECT_EQ(texts.date, "");
    EXPECT_EQ(texts.size, "0.0");
    EXPECT_EQ(texts.detail(), "  |  00:00 sec |  0.0");
}

} // namespace
