/*
 * Drives the Dropbox browser against a fake Dropbox that gives hostile or malformed answers, then
 * checks what reaches the screen, the disk, the preferences and the logs. Each test arms the fake
 * with a fault or raw listing entries before showRoot opens the browser, waits on the UI through
 * the driver, and asserts on alerts, listed rows and files. snapshot records every path under the
 * application home, so a test can compare before and after and catch anything written outside
 * Documents.
 */
#include "DropBoxBrowserTestSupport.h"

#include "platform/foundation/ApplicationHome.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

// Every file below the folder with its contents.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    // Keyed by full path, so a later lookup with count tells whether a path existed before;
    // folders get a marker text in place of contents, so they never match a file's contents.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().string()] =
            entry.is_regular_file() ? readTextFile(entry.path().string()) : "<folder>";
    return files;
}

using DropBoxHostileAnswersTest = DropBoxBrowserTest;

// Both faults must end the same way: the generic alert, and no rows kept from the bad answer.
TEST_F(DropBoxHostileAnswersTest, AnswersThatCannotBeReadAreRequestErrors) {
    for (const auto fault :
         {FakeDropbox::ListingFault::malformedJSON, FakeDropbox::ListingFault::wrongTypes}) {
        // The fault is armed before showRoot, so the very first listing meets it.
        fake().setListingFault(fault);
        showRoot();
        ASSERT_TRUE(untilAlert("Generic request error"));
        ASSERT_TRUE(driver.tapAlertButton("OK"));
        EXPECT_TRUE(topBrowser()->arrFiles.empty());
    }
}

TEST_F(DropBoxHostileAnswersTest, HostileNamesAreShownEscapedAndNeverWrittenOutsideTheFolder) {
    // Every hostile entry below points at this one path, so any download that lands writes "evil",
    // which is what the final scan looks for.
    fake().addFile("/x", "evil");
    nlohmann::json entries = nlohmann::json::array();
    for (const std::string name : {"../x", "a/b", "..", "bell\x1b[31m.mp3"})
        entries.push_back({{".tag", "file"}, {"name", name}, {"path_lower", "/x"}, {"size", 4}});
    // Six entries go in: the four string names, one with a numeric name and one folder without a
    // name; the last two are the ones the listing must drop, leaving 0 folders and 4 files.
    entries.push_back({{".tag", "file"}, {"name", 7}, {"path_lower", "/x"}});
    entries.push_back({{".tag", "folder"}});
    fake().setListingEntries(entries.dump());
    // Taken before any download, so that only paths created by this test are judged afterwards.
    const auto before = snapshot(ApplicationHome::path());
    showRoot();
    ASSERT_TRUE(untilListed(0, 4)) << "entries without a name are left out";
    // The name holding an escape character must not reach the screen text raw.
    EXPECT_EQ(driver.screenText().find('\x1b'), std::string::npos)
        << "control characters are printed escaped";
    // A "/" is a letter of the name there: such a name lands in Documents under U+FF0F, as on every road.
    const struct {
        std::string name;
        std::optional<std::string> landedAs;
    } rows[] = {{"../x", "\xEF\xBC\x8Fx"},
                {"a/b", "a\xEF\xBC\x8F"
                        "b"},
                {"..", std::nullopt}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A download that lands closes the browser: the next name is chosen in a browser of its own.
        if (rowTitles(1).empty()) {
            showRoot();
            ASSERT_TRUE(untilListed(0, 4));
        }
        const auto titles = rowTitles(1);
        // When the name is not listed, find returns end and index equals size, which the next
        // assertion catches.
        const auto index = std::find(titles.begin(), titles.end(), row.name) - titles.begin();
        ASSERT_LT(static_cast<std::size_t>(index), titles.size());
        ASSERT_TRUE(chooseRowAction(static_cast<int>(index), "Download"));
        if (row.landedAs) {
            // Waits for both the file and the absence of any alert, so the download has fully
            // finished before its contents are read.
            ASSERT_TRUE(until([&] {
                return std::filesystem::exists(documents() + "/" + *row.landedAs) && !driver.alert();
            }));
            EXPECT_EQ(readTextFile(documents() + "/" + *row.landedAs), "evil");
            continue;
        }
        ASSERT_TRUE(untilAlert("Error"));
        EXPECT_EQ(alertMessage(), "Something went wrong, please try again later.");
        ASSERT_TRUE(driver.tapAlertButton("OK"));
    }
    // New paths outside Documents must not hold the downloaded contents; rfind with position 0 is
    // a prefix test, and paths present before the test are skipped.
    for (const auto& [path, contents] : snapshot(ApplicationHome::path())) {
        if (!before.count(path) && path.rfind(documents() + "/", 0) != 0) {
            EXPECT_NE(contents, "evil") << path << " was written outside Documents";
        }
    }
}

TEST_F(DropBoxHostileAnswersTest, AHugeListingIsShown) {
    nlohmann::json entries = nlohmann::json::array();
    for (int index = 0; index < 20000; ++index)
        entries.push_back({{".tag", "file"},
                           {"name", "f" + std::to_string(index) + ".mp3"},
                           {"path_lower", "/f" + std::to_string(index) + ".mp3"}});
    fake().setListingEntries(entries.dump());
    showRoot();
    // All 20000 entries are files with distinct names, so every one must appear as a row.
    ASSERT_TRUE(untilListed(0, 20000));
}

TEST_F(DropBoxHostileAnswersTest, NoTokenReachesPreferencesTheConsoleOrTheScreen) {
    fake().addFile("/a.mp3", "a");
    // The tokens are expired before the browser starts, so the run works with tokens the fake
    // issues from then on; tokensGiven lists them for the checks below.
    fake().expireAccessTokens();
    showRoot({writeRecording("b.mp3", "b")});
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(driver.tap("dropbox.uploadButton"));
    // A counter of 1 means the single recording was processed.
    ASSERT_TRUE(until([&] { return topBrowser()->counter == 1 && !driver.alert(); }));
    ASSERT_TRUE(driver.tap("dropbox.logoutButton"));
    ASSERT_TRUE(untilAlert("Logout"));
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilAlert("Signed Out"));
    // Captured while the "Signed Out" alert is up, after listing, upload and logout have all run.
    const std::string screen = driver.screenText();
    const std::string preferences = readTextFile(ApplicationHome::preferencesPath());
    // Each token is searched for in the preferences file, the screen text, every console line and
    // every entry of opened.
    for (const auto& token : fake().tokensGiven()) {
        EXPECT_EQ(preferences.find(token), std::string::npos);
        EXPECT_EQ(screen.find(token), std::string::npos);
        for (const auto& line : console.lines())
            EXPECT_EQ(line.find(token), std::string::npos) << line;
        for (const auto& line : opened)
            EXPECT_EQ(line.find(token), std::string::npos) << line;
    }
}

} // namespace
