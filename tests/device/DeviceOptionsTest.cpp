#include "device/DataFolder.h"
#include "device/DeviceOptions.h"
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(DeviceOptionsTest, ParsesEveryOption) {
    auto options = parseDeviceOptions({"--home", "/tmp/q", "--mic", "tone:440", "--speaker", "null", "--script", "s.txt"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->home, "/tmp/q");
    EXPECT_EQ(options->microphone, "tone:440");
    EXPECT_EQ(options->speaker, "null");
    EXPECT_EQ(options->script, "s.txt");
}

TEST(DeviceOptionsTest, TheSpeakerIsAnAlsaDeviceOrNull) {
    for (const std::string speaker : {"alsa", "alsa:hw:1,0", "null"}) {
        auto options = parseDeviceOptions({"--speaker", speaker});
        ASSERT_TRUE(options) << speaker;
        EXPECT_EQ(options->speaker, speaker);
    }
    EXPECT_EQ(parseDeviceOptions({})->speaker, "alsa");
}

TEST(DeviceOptionsTest, RefusesUnknownOrIncompleteOptions) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--frobnicate"},
                                                                       {"--home"},
                                                                       {"--mic", "usb"},
                                                                       {"--mic", "file:"},
                                                                       {"--speaker", "hdmi"},
                                                                       {"--speaker", "alsa:"}}) {
        EXPECT_FALSE(parseDeviceOptions(arguments)) << arguments.front();
    }
}

TEST(DeviceDataFolderTest, ResolvesHomeThenEnvironment) {
    ::setenv("QUORVANE_HOME", "/from/env", 1);
    EXPECT_EQ(resolveDataFolder(std::string("/from/option")), "/from/option");
    EXPECT_EQ(resolveDataFolder(std::nullopt), "/from/env");
    ::unsetenv("QUORVANE_HOME");
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(resolveDataFolder(std::nullopt), "/xdg/quorvane");
    ::unsetenv("XDG_DATA_HOME");
}

TEST(DeviceDataFolderTest, CreatesTheLayoutOrNamesThePathItCannotMake) {
    TemporaryFolder folder;
    ASSERT_TRUE(prepareDataFolder(folder.file("home")));
    struct stat status {};
    EXPECT_EQ(::stat(folder.file("home/Documents/ICloud").c_str(), &status), 0);
    EXPECT_EQ(::stat(folder.file("home/Documents/Deleted").c_str(), &status), 0);

    writeTextFile(folder.file("plainfile"), "");
    auto failed = prepareDataFolder(folder.file("plainfile/home"));
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().localizedDescription.find(folder.file("plainfile/home")), std::string::npos);
}

} // namespace
