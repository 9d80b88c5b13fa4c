/*
 * Tests PlayerViewModel's time formatting, its choice of the current file by index, and the
 * callbacks it fires when a file is loaded or the playback time changes. Each test builds a fresh
 * model on the DataFolderTest fixture and sets its public fields (records, currentIndex,
 * totalDuration) directly. The callbacks push text into one vector, so both the content and the
 * order of the reports are checked in a single comparison.
 */
#include "player/PlayerViewModel.h"
#include "platform/foundation/NSUserDefaults.h"
#include "player/PlayerFixtures.h"
#include "shared/FileTexts.h"
#include "shared/SettingsKeys.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Holds a ConsoleCapture for the whole length of each test in this file.
class PlayerViewModelTest : public DataFolderTest {
  protected:
    ConsoleCapture console;
};

TEST_F(PlayerViewModelTest, FormatsWholeSecondsAsMinutesOrHours) {
    const PlayerViewModel model;
    // Below an hour the text is minutes and seconds; from an hour on it gains an hour field, which
    // may grow past two digits (360000 s is 100 hours). Fractions are cut, not rounded, so 59.9
    // gives 00:59, and negative, NaN and infinite inputs all give 00:00.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},          {59.9, "00:59"},    {61, "01:01"},
        {3599.99, "59:59"},    {3600, "01:00:00"}, {3725.5, "01:02:05"},
        {360000, "100:00:00"}, {-2, "00:00"},      {std::numeric_limits<double>::quiet_NaN(), "00:00"},
        {INFINITY, "00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(model.formatTime(seconds), text) << seconds;
}

TEST_F(PlayerViewModelTest, TheCurrentFileIsTheOneAtTheIndexWhileItLiesInTheList) {
    PlayerViewModel model;
    model.records = {std::make_shared<File>(URL::fileURLWithPath("/a.mp3")),
                     std::make_shared<File>(URL::fileURLWithPath("/b.mp3"))};
    // Indexes 2 and -1 lie outside the two records and must give no file; an empty name stands for
    // that in the comparison.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "a.mp3"}, {1, "b.mp3"}, {2, nullptr}, {-1, nullptr}};
    for (const auto& [index, name] : cases) {
        model.currentIndex = index;
        const auto file = model.currentFile();
        EXPECT_EQ(file ? file->nameWithExtension() : "", name ? name : "") << index;
    }
}

TEST_F(PlayerViewModelTest, LoadingReportsNameSizeAndStoredSpeed) {
    PlayerViewModel model;
    std::vector<std::string> reports;
    model.onFileNameChanged = [&](const std::string& name) { reports.push_back("name " + name); };
    model.onFileSizeChanged = [&](const std::string& size) { reports.push_back("size " + size); };
    model.onSpeedChanged = [&](float speed) { reports.push_back("speed " + std::to_string(speed)); };
    // The stored speed is reported on each load, so both loaded files report 1.5.
    NSUserDefaults::standardUserDefaults().setFloat(1.5f, SettingsKey::playbackSpeed);
    model.records = {std::make_shared<File>(URL::fileURLWithPath(playerFixture("tone.wav"))),
                     std::make_shared<File>(URL::fileURLWithPath("/nowhere/gone.m4a"))};
    model.loadCurrentFile();
    model.currentIndex = 1;
    model.loadCurrentFile();
    // Index 2 is past the end of the two records; the expected reports end after gone.m4a, so this
    // load must report nothing.
    model.currentIndex = 2;
    model.loadCurrentFile();
    // std::to_string prints a float with six decimals, hence 1.500000.
    EXPECT_EQ(reports,
              (std::vector<std::string>{
                  "name tone.wav", "size " + *fileSizeText(URL::fileURLWithPath(playerFixture("tone.wav"))),
                  "speed 1.500000", "name gone.m4a", "size 0.0", "speed 1.500000"}));
}

TEST_F(PlayerViewModelTest, TheFractionPlayedIsReportedOnlyWhenTheTotalIsKnown) {
    PlayerViewModel model;
    std::vector<std::string> reports;
    model.onCurrentTimeChanged = [&](const std::string& text, float seconds) {
        reports.push_back(text + " " + std::to_string(seconds));
    };
    model.onProgressChanged = [&](double fraction) {
        reports.push_back("played " + std::to_string(fraction));
    };
    // With totalDuration not yet set, the first update reports only the time. Once it is 12, a
    // time of 3 s gives the fraction 3 / 12 = 0.25, reported after the time.
    model.updateCurrentTime(3);
    model.totalDuration = 12;
    model.updateCurrentTime(3);
    EXPECT_EQ(reports, (std::vector<std::string>{"00:03 3.000000", "00:03 3.000000", "played 0.250000"}));
}

} // namespace
