#include "device/DeviceOptions.h"
#include "device/DataFolder.h"
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(DeviceOptionsTest, ParsesEveryOption) {
    auto options = parseDeviceOptions(
        {"--home", "/tmp/q", "--mic", "tone:440", "--speaker", "null", "--script", "s.txt"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->home, "/tmp/q");
    EXPECT_EQ(options->microphone, "tone:440");
    EXPECT_EQ(options->speaker, "null");
    EXPECT_EQ(options->script, "s.txt");
}

TEST(DeviceOptionsTest, PermissionsVerboseAndVersion) {
    auto options =
        parseDeviceOptions({"--permissions", "microphone=yes,tracking=no", "--verbose", "--version"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->permissions, (std::map<std::string, bool>{{"microphone", true}, {"tracking", false}}));
    EXPECT_TRUE(options->verbose);
    EXPECT_TRUE(options->showVersion);
    EXPECT_EQ(deviceVersion().rfind("quorvane 1.", 0), 0u) << deviceVersion();
    for (const std::string value : {"microphone", "camera=yes", "tracking=maybe", "microphone=yes,", ""})
        EXPECT_FALSE(parseDeviceOptions({"--permissions", value})) << value;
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
        const auto options = parseDeviceOptions(arguments);
        ASSERT_FALSE(options) << arguments.front();
        EXPECT_EQ(options.error().localizedDescription.find('\n'), std::string::npos) << "one line";
    }
}

// Sets (or, given none, removes) an environment variable for the life of the object.
class EnvironmentVariable {
  public:
    EnvironmentVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ~EnvironmentVariable() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> old_;
};

TEST(DeviceDataFolderTest, ResolvesHomeThenEnvironment) {
    EnvironmentVariable quorvane("QUORVANE_HOME", "/from/env");
    EnvironmentVariable xdg("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(*resolveDataFolder(std::string("/from/option")), "/from/option");
    EXPECT_EQ(*resolveDataFolder(std::nullopt), "/from/env");
    EnvironmentVariable noQuorvane("QUORVANE_HOME", std::nullopt);
    EXPECT_EQ(*resolveDataFolder(std::nullopt), "/xdg/quorvane");
}

TEST(DeviceDataFolderTest, EveryAnswerIsAnAbsolutePath) {
    EnvironmentVariable quorvane("QUORVANE_HOME", std::nullopt);
    EnvironmentVariable home("HOME", "/home/anna");
    const std::string workingFolder = std::filesystem::current_path().string();
    EXPECT_EQ(*resolveDataFolder(std::string("h1")), workingFolder + "/h1") << "a relative --home";
    {
        EnvironmentVariable xdg("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(*resolveDataFolder(std::nullopt), "/home/anna/.local/share/quorvane")
            << "a relative XDG_DATA_HOME is ignored";
    }
    EnvironmentVariable noXdg("XDG_DATA_HOME", std::nullopt);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_TRUE(user && user->pw_dir && user->pw_dir[0] == '/');
    const std::string passwordHome = std::filesystem::path(user->pw_dir).lexically_normal().string();
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("somewhere")}) {
        EnvironmentVariable unusableHome("HOME", value);
        auto resolved = resolveDataFolder(std::nullopt);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(*resolved, passwordHome + "/.local/share/quorvane") << "HOME " << value.value_or("unset");
    }
}

TEST(DeviceDataFolderTest, AnEmptyHomeIsAnErrorNotTheDefaultFolder) {
    EnvironmentVariable quorvane("QUORVANE_HOME", "/from/env");
    const auto resolved = resolveDataFolder(std::string());
    ASSERT_FALSE(resolved);
    EXPECT_NE(resolved.error().localizedDescription.find("--home"), std::string::npos);
}

mode_t modeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(DeviceDataFolderTest, WhatItMakesIsItsOwnersAloneAndWhatWasThereIsLeftAsItWas) {
    TemporaryFolder folder;
    {
        auto held = prepareDataFolder(folder.file("made/home"));
        ASSERT_TRUE(held) << held.error().localizedDescription;
    }
    for (const char* made : {"made", "made/home", "made/home/Documents"})
        EXPECT_EQ(modeOf(folder.file(made)), 0700u) << made;
    EXPECT_EQ(modeOf(folder.file("made/home/Device.lock")), 0600u);

    ASSERT_EQ(::mkdir(folder.file("there").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.file("there").c_str(), 0755), 0);
    ASSERT_TRUE(prepareDataFolder(folder.file("there")));
    EXPECT_EQ(modeOf(folder.file("there")), 0755u) << "a folder the person made keeps its mode";
    EXPECT_EQ(modeOf(folder.file("there/Documents")), 0700u);
}

TEST(DeviceDataFolderTest, OneDeviceAtATimeAndNothingChangedForTheSecond) {
    TemporaryFolder folder;
    const std::string home = folder.file("home");
    std::optional<Result<DataFolderHold>> first(prepareDataFolder(home));
    ASSERT_TRUE(*first);
    std::filesystem::remove(home + "/Documents");
    const auto before = filesBelow(home);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto second = prepareDataFolder(home);
        ASSERT_FALSE(second);
        EXPECT_NE(second.error().localizedDescription.find("the data folder " + home + " is in use"),
                  std::string::npos)
            << second.error().localizedDescription;
    }
    EXPECT_FALSE(std::filesystem::exists(home + "/Documents")) << "the second made nothing";
    EXPECT_EQ(filesBelow(home), before);

    first.reset(); // let go, as a device that ends does
    EXPECT_TRUE(prepareDataFolder(home)) << "the folder is free again";
}

TEST(DeviceDataFolderTest, ALockFileThatIsNoFileOfOursIsRefusedUntouched) {
    TemporaryFolder folder;
    writeTextFile(folder.file("elsewhere"), "kept");
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> places = {
        {"a link",
         [&](const std::string& path) { std::filesystem::create_symlink(folder.file("elsewhere"), path); }},
        {"a dangling link",
         [&](const std::string& path) { std::filesystem::create_symlink(folder.file("nowhere"), path); }},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const auto& [name, make] : places) {
        const std::string home = folder.file(name);
        std::filesystem::create_directory(home);
        make(home + "/Device.lock");
        const auto held = prepareDataFolder(home);
        ASSERT_FALSE(held) << name;
        EXPECT_NE(held.error().localizedDescription.find(home), std::string::npos) << name;
        EXPECT_FALSE(std::filesystem::exists(home + "/Documents")) << name;
    }
    EXPECT_EQ(readTextFile(folder.file("elsewhere")), "kept");
    EXPECT_FALSE(std::filesystem::exists(folder.file("nowhere")));
}

TEST(DeviceDataFolderTest, CreatesTheDocumentsFolderOrNamesThePathItCannotMake) {
    TemporaryFolder folder;
    ASSERT_TRUE(prepareDataFolder(folder.file("home")));
    struct stat status {};
    EXPECT_EQ(::stat(folder.file("home/Documents").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));

    writeTextFile(folder.file("plainfile"), "");
    auto failed = prepareDataFolder(folder.file("plainfile/home"));
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().localizedDescription.find(folder.file("plainfile/home")), std::string::npos);
}

} // namespace
