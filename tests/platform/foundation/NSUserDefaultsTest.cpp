/*
 * Tests for NSUserDefaults, a preferences store kept in a JSON file at a given path. Values of
 * every kind must survive a restart, reads must convert between kinds, and registered values must
 * fill in only for keys that have nothing stored. Damaged, unreadable, non-regular, too deeply
 * nested or out-of-range input must leave the session usable. Each test uses its own
 * TemporaryFolder. ConsoleCapture collects the store's console lines so tests can check what was
 * said and how often. A restart is one store going out of scope and another being built on the
 * same path.
 */
#include "platform/foundation/NSUserDefaults.h"
#include "support/ConsoleCapture.h"
#include "support/NamedPipe.h"
#include "support/TemporaryFolder.h"
#include "support/UnprivilegedUser.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace {

TEST(NSUserDefaultsTest, EveryTypeSurvivesARestart) {
    TemporaryFolder folder;
    const std::string path = folder.file("Preferences.json");
    const Date when = dateWithTimeIntervalSince1970(1765000000.25);
    {
        NSUserDefaults defaults(path);
        defaults.setInteger(160, "AudioBitRate");
        defaults.setFloat(1.5f, "playbackSpeed");
        defaults.setDouble(0.125, "ratio");
        defaults.setBool(true, "iCloudSync");
        defaults.setString("date", "selectedSortCriteria");
        // Bytes 0 and 255 check that data comes back byte for byte, including values that are not
        // printable text.
        defaults.setData(Data{0, 1, 254, 255}, "blob");
        defaults.setDate(when, "when");
        defaults.setObject(nlohmann::json::array({"a", 2}), "list");
        defaults.setObject(nlohmann::json{{"k", "v"}}, "map");
    }
    NSUserDefaults restarted(path);
    EXPECT_EQ(restarted.integerForKey("AudioBitRate"), 160);
    EXPECT_FLOAT_EQ(restarted.floatForKey("playbackSpeed"), 1.5f);
    EXPECT_DOUBLE_EQ(restarted.doubleForKey("ratio"), 0.125);
    EXPECT_TRUE(restarted.boolForKey("iCloudSync"));
    EXPECT_EQ(restarted.stringForKey("selectedSortCriteria"), "date");
    EXPECT_EQ(restarted.dataForKey("blob"), (Data{0, 1, 254, 255}));
    ASSERT_TRUE(restarted.dateForKey("when"));
    // Compared with a tolerance because the date passes through a floating-point interval; the
    // quarter second checks that fractions survive.
    EXPECT_NEAR(timeIntervalSince1970(*restarted.dateForKey("when")), 1765000000.25, 1e-6);
    EXPECT_EQ(restarted.arrayForKey("list"), nlohmann::json::array({"a", 2}));
    EXPECT_EQ(restarted.dictionaryForKey("map"), (nlohmann::json{{"k", "v"}}));
}

TEST(NSUserDefaultsTest, ReadsCoerceAsTheApplicationExpects) {
    TemporaryFolder folder;
    NSUserDefaults defaults(folder.file("Preferences.json"));
    // Absent keys.
    EXPECT_EQ(defaults.integerForKey("none"), 0);
    EXPECT_EQ(defaults.floatForKey("none"), 0.0f);
    EXPECT_FALSE(defaults.boolForKey("none"));
    EXPECT_FALSE(defaults.stringForKey("none"));
    EXPECT_FALSE(defaults.objectForKey("none"));
    // A float read as an integer keeps its whole part; strings and numbers cross over.
    defaults.setFloat(25.0f, "RewindSong");
    defaults.setDouble(7.9, "fraction");
    defaults.setString("YES", "PasscodeProtectionEnabled");
    defaults.setString("NO", "off");
    defaults.setString("42", "text");
    defaults.setInteger(160, "AudioBitRate");
    // Numbers are truncated, not rounded: 25.0f reads as 25 and 7.9 as 7. Strings cross over too:
    // "42" reads as the integer 42, and the stored integer 160 reads as the string "160".
    EXPECT_EQ(defaults.integerForKey("RewindSong"), 25);
    EXPECT_EQ(defaults.integerForKey("fraction"), 7);
    EXPECT_TRUE(defaults.boolForKey("PasscodeProtectionEnabled"));
    EXPECT_FALSE(defaults.boolForKey("off"));
    EXPECT_EQ(defaults.integerForKey("text"), 42);
    EXPECT_EQ(defaults.stringForKey("AudioBitRate"), "160");
    // A string is never read back as data, even when it would read as a number.
    EXPECT_FALSE(defaults.dataForKey("text"));
    // Registered values answer only while nothing is stored, and are never saved.
    defaults.registerDefaults({{"AudioBitRate", 128}, {"registered", true}});
    // 128 is registered for a key already stored as 160, so reads still give 160 until the stored
    // value is removed below.
    EXPECT_EQ(defaults.integerForKey("AudioBitRate"), 160);
    EXPECT_TRUE(defaults.boolForKey("registered"));
    EXPECT_FALSE(defaults.dictionaryRepresentation().contains("registered"));
    defaults.removeObjectForKey("AudioBitRate");
    EXPECT_EQ(defaults.integerForKey("AudioBitRate"), 128);
}

TEST(NSUserDefaultsTest, UnreadableFileIsMovedAsideAndDefaultsApply) {
    TemporaryFolder folder;
    const std::string path = folder.file("Preferences.json");
    writeTextFile(path, "{ this is not json");
    ConsoleCapture console;
    NSUserDefaults defaults(path);
    EXPECT_EQ(defaults.integerForKey("AudioBitRate"), 0);
    EXPECT_TRUE(console.contains("moved aside"));
    int keptCopies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        // rfind at position 0 is a prefix test: only the copy renamed with the unreadable- suffix
        // matches.
        if (entry.path().filename().string().rfind("Preferences.json.unreadable-", 0) == 0) {
            ++keptCopies;
            EXPECT_EQ(readTextFile(entry.path()), "{ this is not json");
        }
    }
    EXPECT_EQ(keptCopies, 1);
    defaults.setInteger(1, "Sort");
    // A fresh store on the same path sees the value, so after the move the store writes a new file
    // in the old one's place.
    EXPECT_EQ(NSUserDefaults(path).integerForKey("Sort"), 1);
}

// Counts folder entries whose names start with the moved-aside prefix; each comparison adds true
// or false as 1 or 0.
int filesMovedAside(const TemporaryFolder& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        count += entry.path().filename().string().rfind("Preferences.json.unreadable-", 0) == 0;
    return count;
}

TEST(NSUserDefaultsTest, FileThatCannotBeReadIsLeftAsItIsAndChangesStayInMemory) {
    // Needs a user without privileges, or removing the permissions below would not stop the read.
    RUN_AS_UNPRIVILEGED_USER();
    TemporaryFolder folder;
    const std::string path = folder.file("Preferences.json");
    writeTextFile(path, R"({"AudioBitRate":128,"WDUserName":"anna"})");
    // The file exists but cannot be opened. This differs from a damaged file: it must be neither
    // moved aside nor overwritten.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    ConsoleCapture console;
    NSUserDefaults defaults(path);
    defaults.setInteger(160, "AudioBitRate");
    EXPECT_EQ(defaults.integerForKey("AudioBitRate"), 160) << "the session works from memory";
    // Returns false because the store does not write over a file it could not read.
    EXPECT_FALSE(defaults.synchronize()) << "nothing was saved";
    // Only one line: the failed read is reported once, and the later set and synchronize add
    // nothing.
    EXPECT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.contains("could not be read"));
    // Read permission is restored only so that the test can check the content is untouched.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_EQ(readTextFile(path), R"({"AudioBitRate":128,"WDUserName":"anna"})");
    EXPECT_EQ(filesMovedAside(folder), 0);
}

// Each store's lines name its own file: the answers to the system's questions are no preferences.
TEST(NSUserDefaultsTest, ItsConsoleLinesNameItsOwnFile) {
    TemporaryFolder folder;
    // The same checks run for two file names, so each message must carry the name of its own
    // store.
    for (const std::string name : {"Permissions.json", "Preferences.json"}) {
        const std::string path = folder.file(name);
        writeTextFile(path, "{\"tracking\": fal");
        ConsoleCapture console;
        NSUserDefaults defaults(path);
        EXPECT_TRUE(
            console.contains(name + " could not be read: " + path + " is damaged and was moved aside to "))
            << name;
        // The damaged file was just moved aside, so a folder now takes its path to produce the
        // not-a-regular-file case.
        std::filesystem::create_directory(path);
        NSUserDefaults again(path);
        EXPECT_TRUE(console.contains(name + " could not be read: " + path +
                                     " is not a regular file; it is left as it is"))
            << name;
        // Every captured line, not just the expected ones, must begin with the loop's file name.
        for (const auto& line : console.lines())
            EXPECT_EQ(line.rfind(name, 0), 0u) << line;
    }
}

TEST(NSUserDefaultsTest, SomethingOtherThanAFileInItsPlaceIsRefusedWithoutWaiting) {
    TemporaryFolder folder;
    const std::string path = folder.file("Preferences.json");
    // A reader opening a FIFO normally waits for a writer, hence the two-second limit below.
    NamedPipe pipe(path);
    ConsoleCapture console;
    const auto start = std::chrono::steady_clock::now();
    NSUserDefaults defaults(path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "it waited for a writer";
    defaults.setInteger(1, "Sort");
    EXPECT_EQ(defaults.integerForKey("Sort"), 1);
    EXPECT_TRUE(console.contains("not a regular file"));
    EXPECT_TRUE(std::filesystem::is_fifo(path)) << "left in place";
    EXPECT_EQ(filesMovedAside(folder), 0);
}

TEST(NSUserDefaultsTest, DeeplyNestedFileIsMovedAsideAndSavesAreCompact) {
    TemporaryFolder folder;
    const std::string path = folder.file("Preferences.json");
    const std::string nested =
        R"({"selectedSortCriteria":"name","deep":)" + std::string(3000, '[') + std::string(3000, ']') + "}";
    writeTextFile(path, nested);
    ConsoleCapture console;
    NSUserDefaults defaults(path);
    // Even the top-level key in front of the deep value is lost: the whole file is rejected, not
    // just its deep part.
    EXPECT_FALSE(defaults.stringForKey("selectedSortCriteria"));
    EXPECT_TRUE(console.contains("moved aside"));
    EXPECT_EQ(filesMovedAside(folder), 1);
    defaults.setString("size", "selectedSortCriteria");
    defaults.setObject(nlohmann::json::array({1, nlohmann::json::array({2})}), "list");
    // The file text is exact: no spaces or line breaks, and keys in sorted order rather than the
    // order they were set.
    EXPECT_EQ(readTextFile(path), R"({"list":[1,[2]],"selectedSortCriteria":"size"})");
}

TEST(NSUserDefaultsTest, NumbersOutOfRangeReadAsAbsent) {
    TemporaryFolder folder;
    const std::string path = folder.file("Preferences.json");
    // Each number is too large for an int, or here for any signed integer. The string and the date
    // wrapper carry the same out-of-range value.
    writeTextFile(path, R"({"big": 1e300, "negative": -1e300, "unsigned": 18446744073709551615,)"
                        R"( "text": "1e300", "when": {"$date": 1e300}, "nothing": null, "fine": 42.9})");
    NSUserDefaults defaults(path);
    for (const std::string key : {"big", "negative", "unsigned", "text"}) {
        // Each reads as 0 rather than a clamped or wrapped value; the string "1e300" passes the
        // same range check as the numbers.
        EXPECT_EQ(defaults.integerForKey(key), 0) << key;
    }
    EXPECT_EQ(defaults.floatForKey("big"), 0.0f);
    EXPECT_EQ(defaults.floatForKey("negative"), 0.0f);
    // 1e300 is beyond float but within double, so only the double read keeps it.
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("big"), 1e300);
    // Read as a string, the unsigned value keeps its exact digits.
    EXPECT_EQ(defaults.stringForKey("unsigned"), "18446744073709551615");
    EXPECT_FALSE(defaults.dateForKey("when"));
    EXPECT_FALSE(defaults.objectForKey("nothing"));
    // An in-range fraction is still truncated, 42.9 giving 42.
    EXPECT_EQ(defaults.integerForKey("fine"), 42);
}

TEST(NSUserDefaultsTest, InfinityAndNaNAreNotStored) {
    TemporaryFolder folder;
    const std::string path = folder.file("Preferences.json");
    {
        ConsoleCapture console;
        NSUserDefaults defaults(path);
        defaults.setDouble(0.5, "playbackSpeed");
        // Each refused value writes one console line, three in all, and leaves the earlier value
        // in place.
        defaults.setDouble(std::numeric_limits<double>::infinity(), "playbackSpeed");
        defaults.setFloat(std::nanf(""), "RewindSong");
        defaults.setObject(nlohmann::json::array({1.0, std::numeric_limits<double>::quiet_NaN()}), "list");
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("playbackSpeed"), 0.5) << "the stored value stays";
        EXPECT_FALSE(defaults.objectForKey("RewindSong"));
        EXPECT_EQ(console.lines().size(), 3u);
    }
    NSUserDefaults restarted(path);
    EXPECT_DOUBLE_EQ(restarted.doubleForKey("playbackSpeed"), 0.5);
    EXPECT_FALSE(restarted.objectForKey("RewindSong"));
    // The array holding a NaN is refused whole, so not even its 1.0 is saved.
    EXPECT_FALSE(restarted.objectForKey("list"));
}

TEST(NSUserDefaultsTest, DataAndDatesOfTheWrongKindInTheFileReadAsNone) {
    TemporaryFolder folder;
    const std::string path = folder.file("Preferences.json");
    // Objects keyed "$data" and "$date" hold data and dates in the file. Here the payload has the
    // wrong JSON type, or is text the store cannot decode, and each reads as none.
    writeTextFile(path, R"({"blob": {"$data": 5}, "when": {"$date": "soon"}, "noise": {"$data": "!!"}})");
    NSUserDefaults defaults(path);
    EXPECT_FALSE(defaults.dataForKey("blob"));
    EXPECT_FALSE(defaults.dateForKey("when"));
    EXPECT_FALSE(defaults.dataForKey("noise"));
}

TEST(NSUserDefaultsTest, TextThatIsNotUtf8IsSavedWithReplacementCharacters) {
    TemporaryFolder folder;
    const std::string path = folder.file("Preferences.json");
    {
        NSUserDefaults defaults(path);
        defaults.setInteger(160, "AudioBitRate");
        // A lone 0xE9 byte is not valid UTF-8. It is saved as U+FFFD, whose UTF-8 bytes are EF BF
        // BD, and the other key is still saved.
        defaults.setString("caf\xe9", "WDUserName");
    }
    NSUserDefaults restarted(path);
    EXPECT_EQ(restarted.integerForKey("AudioBitRate"), 160);
    EXPECT_EQ(restarted.stringForKey("WDUserName"), "caf\xef\xbf\xbd");
}

TEST(NSUserDefaultsConcurrencyTest, ConcurrentWritersLeaveAWholeFile) {
    TemporaryFolder folder;
    const std::string path = folder.file("Preferences.json");
    {
        NSUserDefaults defaults(path);
        std::vector<std::thread> writers;
        for (int writer = 0; writer < 4; ++writer) {
            writers.emplace_back([&, writer] {
                for (int value = 0; value < 50; ++value) {
                    // Each writer has its own key, so the last value each one writes, 49, must be
                    // in the file after the store closes.
                    defaults.setInteger(value, "writer" + std::to_string(writer));
                    (void)defaults.integerForKey("writer0");
                }
            });
        }
        for (auto& thread : writers)
            thread.join();
    }
    NSUserDefaults restarted(path);
    for (int writer = 0; writer < 4; ++writer)
        EXPECT_EQ(restarted.integerForKey("writer" + std::to_string(writer)), 49);
}

} // namespace
