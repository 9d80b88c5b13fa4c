/*
 * Tests the console's file sink. writeConsoleToFile starts sending consoleLog lines to a file, and
 * stopWritingConsoleToFile, run by the fixture after each test, ends that so the next test starts
 * clean. The checks cover owner-only permissions, escaping of control bytes, and a ConsoleCapture
 * taking lines while it lives. They also cover size limits with one rotated .old file, what
 * becomes of lines when the file cannot be opened, and the refusal to follow a link at the file's
 * place.
 */
#include "platform/foundation/Console.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

class ConsoleFileTest : public testing::Test {
  protected:
    void TearDown() override { stopWritingConsoleToFile(); }
    TemporaryFolder folder;
    // This member is initialized after folder because members are built in declaration order, and
    // path depends on folder.
    const std::string path = folder.file("Console.log");
};

TEST_F(ConsoleFileTest, LinesGoToTheFileOnlyItsOwnerCanRead) {
    ASSERT_TRUE(writeConsoleToFile(path, false));
    consoleLog("Loaded files: [a.mp3]");
    consoleLog("name \x1b[2J");
    // The escape byte 0x1b is written as the text \e, so raw control bytes do not reach the file.
    EXPECT_EQ(readTextFile(path), "Loaded files: [a.mp3]\nname \\e[2J\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ConsoleFileTest, ACapturingSinkStillTakesTheLines) {
    ASSERT_TRUE(writeConsoleToFile(path, false));
    {
        ConsoleCapture capture;
        consoleLog("for the test");
        EXPECT_TRUE(capture.contains("for the test"));
    }
    // Once the capture is destroyed, lines go to the file again. The earlier line, taken by the
    // capture, never reached the file.
    consoleLog("for the file");
    EXPECT_EQ(readTextFile(path), "for the file\n");
}

TEST_F(ConsoleFileTest, TheFileKeepsOnlyTheLastLinesAndLongLinesAreCut) {
    // Limits of 100 and 40: the files stay within 100 bytes, and a 1000-byte line is cut at 40
    // bytes, leaving 1000 − 40 = 960 bytes reported as more.
    ASSERT_TRUE(writeConsoleToFile(path, false, ConsoleFileLimits{100, 40}));
    for (int line = 0; line < 30; ++line)
        consoleLog("line " + std::to_string(line));
    consoleLog(std::string(1000, 'x'));
    const auto kept = std::filesystem::file_size(path);
    const auto older = std::filesystem::file_size(path + ".old");
    EXPECT_LE(kept, 100u);
    EXPECT_LE(older, 100u);
    // The cut line may land in either file depending on when rotation happened, so both are
    // searched.
    EXPECT_EQ(readTextFile(path).find("x… (960 bytes more)\n") != std::string::npos ||
                  readTextFile(path + ".old").find("x… (960 bytes more)\n") != std::string::npos,
              true);
    // Reading .old before the current file gives the lines in order; the newest line survives and
    // the oldest were dropped by earlier rotations.
    EXPECT_NE((readTextFile(path + ".old") + readTextFile(path)).find("line 29\n"), std::string::npos);
    EXPECT_EQ((readTextFile(path + ".old") + readTextFile(path)).find("line 0\n"), std::string::npos)
        << "the first lines are gone";
}

// Lines meant for a file never fall back to the terminal, where they would show what the file keeps;
// only a person asking for them on stderr sees them there.
TEST_F(ConsoleFileTest, AFileThatCannotBeOpenedDropsTheLinesUnlessStderrWasAskedFor) {
    std::filesystem::create_directory(folder.file("a folder"));
    // Two places that cannot be opened: one inside a folder that does not exist and one that is
    // itself a folder.
    for (const std::string& place : {folder.file("missing/Console.log"), folder.file("a folder")}) {
        for (const bool alsoToStderr : {false, true}) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(writeConsoleToFile(place, alsoToStderr)) << place;
            consoleLog("Salary talk.mp3 could not be read");
            const std::string shown = testing::internal::GetCapturedStderr();
            EXPECT_EQ(shown, alsoToStderr ? "Salary talk.mp3 could not be read\n" : "") << place;
        }
    }
    // No file was created inside the folder that was given as the place.
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("a folder")));
}

TEST_F(ConsoleFileTest, ALinkInTheFilesPlaceIsNotFollowedAndAnOpenFileBecomesTheOwnersAlone) {
    const std::string elsewhere = folder.file("elsewhere.txt");
    std::ofstream(elsewhere) << "kept\n";
    for (const std::string& target : {elsewhere, folder.file("dangling")}) {
        std::filesystem::remove(path);
        std::filesystem::create_symlink(target, path);
        // A link to an existing file and a dangling link are both refused, so nothing is written
        // through either one.
        EXPECT_FALSE(writeConsoleToFile(path, false)) << target;
    }
    EXPECT_EQ(readTextFile(elsewhere), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(folder.file("dangling")));

    std::filesystem::remove(path);
    // An ordinary file with wider permissions is opened for appending: its earlier text stays, and
    // its mode is narrowed to 0600.
    std::ofstream(path) << "before\n";
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(writeConsoleToFile(path, false));
    consoleLog("after");
    EXPECT_EQ(readTextFile(path), "before\nafter\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

} // namespace
