/*
 * Checks how device options are parsed, how the data folder path is resolved from --home and the
 * environment, and how prepareDataFolder makes, locks and refuses data folders.
 * EnvironmentVariable objects set a variable for one scope and put it back afterwards, and
 * TemporaryFolder gives each check a scratch folder. Refusals are checked by taking a listing of
 * the folder before the call and comparing it after, so any file made or changed is caught. A
 * successful Result<DataFolderHold> keeps the folder in use until it is destroyed, which the tests
 * force with optional::reset. Cases that give files to uid 65534 need root and are left out
 * otherwise.
 */
#include "device/DeviceOptions.h"
#include "device/DataFolder.h"
#include "support/TemporaryFolder.h"
#include "support/UnprivilegedUser.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each value-taking option is given once, and each value must land unchanged in its own field.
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
    // rfind starting at position 0 can only match at the start, so this is a prefix check that
    // deviceVersion begins with "quorvane 1.".
    EXPECT_EQ(deviceVersion().rfind("quorvane 1.", 0), 0u) << deviceVersion();
    // Each value must be refused: a name with no =value, a name the parser does not accept, a
    // value other than yes or no, a trailing comma, and an empty list.
    for (const std::string value : {"microphone", "camera=yes", "tracking=maybe", "microphone=yes,", ""})
        EXPECT_FALSE(parseDeviceOptions({"--permissions", value})) << value;
}

TEST(DeviceOptionsTest, TheSpeakerIsAnAlsaDeviceOrNull) {
    // Both the bare "alsa" form and "alsa:" followed by a device name are kept exactly as given.
    for (const std::string speaker : {"alsa", "alsa:hw:1,0", "null"}) {
        auto options = parseDeviceOptions({"--speaker", speaker});
        ASSERT_TRUE(options) << speaker;
        EXPECT_EQ(options->speaker, speaker);
    }
    // With no arguments at all the speaker is "alsa".
    EXPECT_EQ(parseDeviceOptions({})->speaker, "alsa");
}

TEST(DeviceOptionsTest, RefusesUnknownOrIncompleteOptions) {
    // Each list fails for one reason: an unknown flag, --home with no value, a microphone source
    // of no accepted form, "file:" with an empty path, an unknown speaker, and "alsa:" with an
    // empty device.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--frobnicate"},
                                                                       {"--home"},
                                                                       {"--mic", "usb"},
                                                                       {"--mic", "file:"},
                                                                       {"--speaker", "hdmi"},
                                                                       {"--speaker", "alsa:"}}) {
        const auto options = parseDeviceOptions(arguments);
        ASSERT_FALSE(options) << arguments.front();
        // Each error's text must fit on one line.
        EXPECT_EQ(options.error().localizedDescription.find('\n'), std::string::npos) << "one line";
    }
}

// Sets (or, given none, removes) an environment variable for the life of the object.
class EnvironmentVariable {
  public:
    // The old value is read before anything is changed, so the destructor can restore it. The
    // final argument 1 makes setenv overwrite an existing value.
    EnvironmentVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    // If the variable was unset when the object was made, it is removed again. Locals are
    // destroyed in reverse order, so nested objects for one name unwind back to the first value.
    ~EnvironmentVariable() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    // Empty when the variable was unset at construction.
    std::optional<std::string> old_;
};

// The order of precedence is the option, then QUORVANE_HOME, then XDG_DATA_HOME with "/quorvane"
// appended.
TEST(DeviceDataFolderTest, ResolvesHomeThenEnvironment) {
    EnvironmentVariable quorvane("QUORVANE_HOME", "/from/env");
    EnvironmentVariable xdg("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(*resolveDataFolder(std::string("/from/option")), "/from/option");
    EXPECT_EQ(*resolveDataFolder(std::nullopt), "/from/env");
    // This hides QUORVANE_HOME for the last check only. It is destroyed first, so the variable
    // goes back to "/from/env" before quorvane puts back the value it saved.
    EnvironmentVariable noQuorvane("QUORVANE_HOME", std::nullopt);
    EXPECT_EQ(*resolveDataFolder(std::nullopt), "/xdg/quorvane");
}

// A relative --home is made absolute against the working folder, and a relative XDG_DATA_HOME is
// skipped in favour of HOME/.local/share. When HOME is unset, empty or relative, the home folder
// from the password database is used.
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
    // lexically_normal makes a pw_dir with a trailing slash or a "." part compare equal to the
    // resolved path.
    const std::string passwordHome = std::filesystem::path(user->pw_dir).lexically_normal().string();
    // The three unusable HOME values are unset, an empty string, and a relative path.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("somewhere")}) {
        EnvironmentVariable unusableHome("HOME", value);
        auto resolved = resolveDataFolder(std::nullopt);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(*resolved, passwordHome + "/.local/share/quorvane") << "HOME " << value.value_or("unset");
    }
}

// An empty --home must fail and name --home, rather than fall through to QUORVANE_HOME.
TEST(DeviceDataFolderTest, AnEmptyHomeIsAnErrorNotTheDefaultFolder) {
    EnvironmentVariable quorvane("QUORVANE_HOME", "/from/env");
    const auto resolved = resolveDataFolder(std::string());
    ASSERT_FALSE(resolved);
    EXPECT_NE(resolved.error().localizedDescription.find("--home"), std::string::npos);
}

// lstat reports a link's own mode rather than its target's. The mask keeps the permission, setuid,
// setgid and sticky bits. A path that cannot be read gives 0, which no expected mode equals.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every folder the call makes gets 0700 and the lock file gets 0600. A folder that already exists
// keeps its mode, while the Documents folder made inside it still gets 0700.
TEST(DeviceDataFolderTest, WhatItMakesIsItsOwnersAloneAndWhatWasThereIsLeftAsItWas) {
    TemporaryFolder folder;
    {
        // Neither "made" nor "made/home" exists yet, so the parent is made too. The hold ends at
        // the closing brace.
        auto held = prepareDataFolder(folder.file("made/home"));
        ASSERT_TRUE(held) << held.error().localizedDescription;
    }
    for (const char* made : {"made", "made/home", "made/home/Documents"})
        EXPECT_EQ(modeOf(folder.file(made)), 0700u) << made;
    EXPECT_EQ(modeOf(folder.file("made/home/Device.lock")), 0600u);

    ASSERT_EQ(::mkdir(folder.file("there").c_str(), 0755), 0);
    // The chmod repeats mkdir's mode because the umask may have removed bits from it.
    ASSERT_EQ(::chmod(folder.file("there").c_str(), 0755), 0);
    ASSERT_TRUE(prepareDataFolder(folder.file("there")));
    EXPECT_EQ(modeOf(folder.file("there")), 0755u) << "a folder the person made keeps its mode";
    EXPECT_EQ(modeOf(folder.file("there/Documents")), 0700u);
}

// While the first hold lives, a second start is refused twice over, which shows a refusal leaves
// nothing behind that would change the next one.
TEST(DeviceDataFolderTest, OneDeviceAtATimeAndNothingChangedForTheSecond) {
    TemporaryFolder folder;
    const std::string home = folder.file("home");
    // The optional lets the hold be released partway through the test with reset.
    std::optional<Result<DataFolderHold>> first(prepareDataFolder(home));
    ASSERT_TRUE(*first);
    // Documents is removed first, so a second start that made it anyway would be seen.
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

// Two data folders that lead to one folder of the device's own (a Documents folder linked into both, say)
// are one device's at a time, as one data folder is: the second start is refused naming the folder, with
// nothing made or changed, and the folder is free again once the first lets go.
TEST(DeviceDataFolderTest, AFolderTwoDataFoldersLeadToIsOneDevicesAtATime) {
    namespace fs = std::filesystem;
    // Each case builds links from b's entries into a's, or from both into elsewhere. The refusal
    // must then name the canonical folder the link reaches.
    const struct {
        std::string name;
        std::function<void(const std::string& a, const std::string& b, const std::string& elsewhere)> make;
        std::string entry;   // the second's folder refused
        std::string leadsTo; // where it leads, from the first data folder
    } cases[] = {
        {"b/Documents a link to a/Documents",
         [](const std::string& a, const std::string& b, const std::string&) {
             fs::create_symlink(a + "/Documents", b + "/Documents");
         },
         "Documents", "/Documents"},
        {"both Documents links to one folder elsewhere",
         [](const std::string& a, const std::string& b, const std::string& elsewhere) {
             fs::remove_all(a + "/Documents");
             fs::create_symlink(elsewhere, a + "/Documents");
             fs::create_symlink(elsewhere, b + "/Documents");
         },
         "Documents", "/Documents"},
        {"b/Documents a link to the data folder a",
         [](const std::string& a, const std::string& b, const std::string&) {
             // Here b/Documents leads to a itself, so leadsTo is empty and the expected path is
             // a's canonical path.
             fs::create_symlink(a, b + "/Documents");
         },
         "Documents", ""},
        {"b/Documents/Deleted a link to a/Documents/Deleted",
         [](const std::string& a, const std::string& b, const std::string&) {
             fs::create_directories(b + "/Documents");
             fs::create_symlink(a + "/Documents/Deleted", b + "/Documents/Deleted");
         },
         "Documents/Deleted", "/Documents/Deleted"},
        {"b/Keychain a link to a/Keychain",
         [](const std::string& a, const std::string& b, const std::string&) {
             fs::create_symlink(a + "/Keychain", b + "/Keychain");
         },
         "Keychain", "/Keychain"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        TemporaryFolder folder;
        const std::string a = folder.file("a");
        const std::string b = folder.file("b");
        const std::string elsewhere = folder.file("elsewhere");
        // The folder a gets Documents/Deleted and Keychain, b is made empty, and elsewhere gets
        // Deleted. The case's make function then adds its links.
        for (const auto& made : {a + "/Documents/Deleted", a + "/Keychain", b, elsewhere + "/Deleted"})
            fs::create_directories(made);
        item.make(a, b, elsewhere);
        std::optional<Result<DataFolderHold>> first(prepareDataFolder(a));
        ASSERT_TRUE(*first) << first->error().localizedDescription;
        const auto before = filesBelow(b);
        const auto second = prepareDataFolder(b);
        ASSERT_FALSE(second) << "a second device writes where the first does";
        // canonical resolves links. In the second case a/Documents itself points to elsewhere, so
        // the folder expected in the message is elsewhere's real path.
        const std::string leadsTo = fs::canonical(a + item.leadsTo).string();
        EXPECT_EQ(second.error().localizedDescription,
                  "the " + item.entry + " folder " + leadsTo + " (where " + b + "/" + item.entry +
                      " leads) is in use by another device; quit that one first, or start with --home and a "
                      "data folder whose " +
                      item.entry + " folder is its own");
        EXPECT_EQ(filesBelow(b), before) << "the second made nothing";
        // The second start must not create even its own lock file.
        EXPECT_FALSE(fs::exists(b + "/" + dataFolderLockName)) << "the second made nothing";

        first.reset(); // let go, as a device that ends does
        EXPECT_TRUE(prepareDataFolder(b)) << "free again";
    }
}

// A Device.lock that is a link, a dangling link, a folder or a FIFO must be refused. The error
// names the data folder and Documents is not made.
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
    // Writing through the link would have replaced this text.
    EXPECT_EQ(readTextFile(folder.file("elsewhere")), "kept");
    // Opening the dangling link with create would have made its target.
    EXPECT_FALSE(std::filesystem::exists(folder.file("nowhere")));
}

// A successful start leaves Documents as a real folder. A data folder under a plain file cannot be
// made, and the error names the asked-for path.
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

namespace shared_machine {

namespace fs = std::filesystem;

// Files are given to this uid, and messages are expected to call its owner "nobody".
constexpr uid_t nobody = 65534;

// Everything below folder as it stands: kind, owner, mode, size and change time of each entry.
std::map<std::string, std::string> standing(const std::string& folder) {
    // lstat describes links themselves, not their targets. Nanosecond modification times make any
    // write show up, and the return value of lstat is ignored.
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        found[entry.path().string()] = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) +
                                       " " + std::to_string(status.st_size) + " " +
                                       std::to_string(status.st_mtim.tv_sec) + "." +
                                       std::to_string(status.st_mtim.tv_nsec);
    }
    return found;
}

// A data folder holding every entry of the device's own, as a device that ran leaves it.
void makeEveryEntry(const std::string& home) {
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_all);
    for (const auto& entry : dataFolderOwnEntries()) {
        const std::string path = home + "/" + entry;
        // An entry name with no extension, such as "Keychain", is taken as a folder and given
        // 0700. A name with an extension is written as "{}" and given 0600.
        const bool isFolder = fs::path(entry).extension().empty();
        if (isFolder) {
            fs::create_directories(path);
            fs::permissions(path, fs::perms::owner_all);
        } else {
            fs::create_directories(fs::path(path).parent_path());
            writeTextFile(path, "{}");
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
}

// Three kinds, anotherUsers, linkToAnotherUsers and anotherUsersLink, need chown or lchown, and so
// need root.
enum class Breakage { anotherUsers, groupWritable, othersWritable, linkToAnotherUsers, anotherUsersLink };

struct SharedMachineCase {
    std::string entry; // "" for the data folder itself
    Breakage breakage;
};

// The data folder, or any of its own entries, that another user owns or that group or others can write
// (a link: its target, and the link itself when another user owns it) refuses the start with one line naming
// the path, its owner and mode and what to do, before anything in the folder is made, written or removed.
TEST(DeviceDataFolderTest, AFolderOrEntryAnotherUserCouldChangeIsRefusedBeforeAnythingIsTouched) {
    // Every pairing of the data folder or one of its own entries with each of the five breakages
    // becomes a case.
    std::vector<SharedMachineCase> cases;
    std::vector<std::string> entries = {""};
    for (const auto& entry : dataFolderOwnEntries())
        entries.push_back(entry);
    for (const auto& entry : entries)
        for (const auto breakage : {Breakage::anotherUsers, Breakage::groupWritable, Breakage::othersWritable,
                                    Breakage::linkToAnotherUsers, Breakage::anotherUsersLink})
            cases.push_back({entry, breakage});
    const bool root = ::geteuid() == 0;
    int ran = 0;
    for (const auto& [entry, breakage] : cases) {
        const bool needsRoot = breakage == Breakage::anotherUsers ||
                               breakage == Breakage::linkToAnotherUsers ||
                               breakage == Breakage::anotherUsersLink;
        if (needsRoot && !root) continue; // giving a file away needs root
        TemporaryFolder folder;
        const std::string home = folder.file("home");
        makeEveryEntry(home);
        // The lock file is removed unless it is the entry being broken. A start that got past the
        // checks would then create it, and the before-and-after comparison would catch that.
        if (entry != dataFolderLockName) fs::remove(home + "/" + dataFolderLockName);
        const std::string path = entry.empty() ? home : home + "/" + entry;
        // This is the path the message must name. In every case it is the entry's path inside
        // home, even when that path is a link.
        std::string judged = path;
        switch (breakage) {
        case Breakage::anotherUsers:
            ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
            break;
        case Breakage::groupWritable:
            fs::permissions(path, fs::perms::group_write, fs::perm_options::add);
            break;
        case Breakage::othersWritable:
            fs::permissions(path, fs::perms::others_write, fs::perm_options::add);
            break;
        case Breakage::linkToAnotherUsers: {
            // The entry is a link to a place of another user's (the target is what is judged).
            const std::string target = folder.file("theirs");
            fs::rename(path, target);
            ASSERT_EQ(::chown(target.c_str(), nobody, nobody), 0);
            fs::create_symlink(target, path);
            judged = path;
            break;
        }
        case Breakage::anotherUsersLink: {
            // The entry is the user's own, reached through a link another user owns and could repoint.
            const std::string target = folder.file("ours");
            fs::rename(path, target);
            fs::create_symlink(target, path);
            // lchown changes the owner of the link itself, leaving the renamed target the running
            // user's.
            ASSERT_EQ(::lchown(path.c_str(), nobody, nobody), 0);
            break;
        }
        }
        // The listing covers the whole temporary folder, so targets moved outside home are
        // compared too.
        const auto before = standing(folder.path());
        const auto held = prepareDataFolder(home);
        // Failures are labelled with the entry and the breakage's enumerator number, for example
        // "Keychain 1" for groupWritable.
        const std::string name = (entry.empty() ? std::string("the data folder") : entry) + " " +
                                 std::to_string(static_cast<int>(breakage));
        ASSERT_FALSE(held) << name;
        const std::string line = held.error().localizedDescription;
        EXPECT_EQ(line.find('\n'), std::string::npos) << name << ": one line\n" << line;
        EXPECT_NE(line.find(judged + " "), std::string::npos) << name << ": names the path\n" << line;
        // Without root the owner is the running user, so only the word "owner" is looked for.
        EXPECT_NE(line.find(needsRoot ? "owner nobody" : "owner "), std::string::npos) << name << "\n"
                                                                                       << line;
        EXPECT_NE(line.find("mode 0"), std::string::npos) << name << ": names the mode\n" << line;
        // To root another user's folder is theirs to start it in, not root's to take; a link of theirs is
        // replaced (or given back) whoever runs.
        const char* advice = breakage == Breakage::anotherUsersLink ? "chown -h"
                             : needsRoot                            ? "start it as that user"
                                                                    : "chmod go-w";
        EXPECT_NE(line.find(advice), std::string::npos) << name << ": says what to do\n" << line;
        EXPECT_EQ(line.find("give it to root"), std::string::npos) << name << "\n" << line;
        EXPECT_EQ(standing(folder.path()), before) << name << ": nothing made, written or removed";
        ++ran;
    }
    EXPECT_GT(ran, 0);
    // The skip comes after the loop, so the cases that need no root still run and are checked, but
    // the test reports that the rest were not run.
    if (!root) GTEST_SKIP() << "the cases of another user's entries need root (ran " << ran << " others)";
}

// A folder of the user's own, 0700 or 0755, with folders of the user's under Documents (any owner or
// mode: they are the user's business), starts as before.
TEST(DeviceDataFolderTest, TheUsersOwnFoldersAndFoldersUnderDocumentsStart) {
    // The two modes tried are 0700 and 0755.
    for (const auto mode :
         {fs::perms::owner_all, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec}) {
        TemporaryFolder folder;
        const std::string home = folder.file("home");
        makeEveryEntry(home);
        fs::remove(home + "/" + dataFolderLockName);
        fs::permissions(home, mode);
        fs::create_directory(home + "/Documents/Shared");
        // fs::perms::all gives 0777, yet a folder under Documents is not judged.
        fs::permissions(home + "/Documents/Shared", fs::perms::all);
        // Only root can give Theirs to another user, so without root that case is left out.
        if (::geteuid() == 0) {
            fs::create_directory(home + "/Documents/Theirs");
            ASSERT_EQ(::chown((home + "/Documents/Theirs").c_str(), nobody, nobody), 0);
        }
        const auto held = prepareDataFolder(home);
        EXPECT_TRUE(held) << (held ? "" : held.error().localizedDescription);
    }
}

// The hold is on the folder itself: removing (or replacing) Device.lock under a running device lets no
// second one in, and a lock another program holds says the folder is in use.
TEST(DeviceDataFolderTest, RemovingTheLockFileUndoesNoHoldAndAnotherProgramsLockSaysInUse) {
    TemporaryFolder folder;
    const std::string home = folder.file("home");
    {
        // The hold is on the folder, so deleting Device.lock does not free it, and the refused
        // second start must not make the file again.
        auto first = prepareDataFolder(home);
        ASSERT_TRUE(first);
        fs::remove(home + "/" + dataFolderLockName);
        const auto second = prepareDataFolder(home);
        ASSERT_FALSE(second) << "a second device started beside the first";
        EXPECT_NE(second.error().localizedDescription.find("the data folder " + home + " is in use"),
                  std::string::npos)
            << second.error().localizedDescription;
        EXPECT_FALSE(fs::exists(home + "/" + dataFolderLockName)) << "the second made nothing";
    }
    // Another program (as flock(1) does) holds the lock file.
    FileDescriptor other(
        ::open((home + "/" + dataFolderLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(other.isOpen());
    // LOCK_NB makes flock fail at once instead of waiting. The first hold ended with the block, so
    // only this descriptor holds the lock.
    ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    const auto refused = prepareDataFolder(home);
    ASSERT_FALSE(refused);
    const std::string line = refused.error().localizedDescription;
    EXPECT_NE(line.find("is in use"), std::string::npos) << line;
    EXPECT_EQ(line.find("is in use by another quorvane"), std::string::npos)
        << "it may be any program: " << line;
    ::flock(other.get(), LOCK_UN);
    EXPECT_TRUE(prepareDataFolder(home)) << "free again";
}

// Root with another user's HOME makes nothing of root's in that user's home: the standard data folder's
// missing folders, its own included, are made only inside folders the running user owns, else the start is
// refused naming the folder, with nothing made. A folder named by --home is made where it was asked for.
TEST(DeviceDataFolderTest, AStandardFolderIsMadeOnlyInsideFoldersTheRunningUserOwns) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const struct {
        std::vector<std::string> present; // the user's, below their home
        // present lists which folders under the home already exist, and refused is the first
        // folder that would have to be made inside one of nobody's.
        std::string refused;              // the first folder that would be made inside theirs
    } cases[] = {
        {{}, "anna/.local"},
        {{".local"}, "anna/.local/share"},
        {{".local", ".local/share"}, "anna/.local/share/quorvane"},
    };
    for (const auto& test : cases) {
        TemporaryFolder folder;
        const std::string home = folder.file("anna");
        fs::create_directory(home);
        for (const auto& present : test.present)
            fs::create_directory(home + "/" + present);
        // The recursive iterator does not visit home itself, so home is given away separately
        // below.
        for (const auto& entry : fs::recursive_directory_iterator(home))
            ASSERT_EQ(::chown(entry.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(home.c_str(), nobody, nobody), 0);
        const auto before = standing(folder.path());
        const std::string path = home + "/.local/share/quorvane";
        const auto held = prepareDataFolder(path, DataFolderOrigin::standard);
        ASSERT_FALSE(held) << test.refused;
        const std::string line = held.error().localizedDescription;
        const std::string refused = folder.file(test.refused);
        // For example, with only .local present, refused is anna/.local/share and the folder named
        // as its parent is anna/.local, both nobody's.
        EXPECT_NE(line.find("cannot create the data folder " + path + ": " + refused +
                            " would be made inside " + fs::path(refused).parent_path().string() +
                            ", which belongs to another user (owner nobody); start it as that user"),
                  std::string::npos)
            << line;
        EXPECT_EQ(standing(folder.path()), before) << test.refused << ": nothing made";

        // With .local removed, a folder named by --home is made in full inside nobody's home.
        fs::remove_all(home + "/.local");
        EXPECT_TRUE(prepareDataFolder(path, DataFolderOrigin::named)) << "asked for by --home";
    }
    TemporaryFolder folder;
    // This temporary folder belongs to root, so the standard origin can make the whole path inside
    // it.
    EXPECT_TRUE(prepareDataFolder(folder.file("root/.local/share/quorvane"), DataFolderOrigin::standard))
        << "inside root's own folders";
}

// Run as a user who owns neither the folder nor its parent, the refusal gives no root's advice; a folder
// that could not be made is the one named, not the last of the path.
TEST(DeviceDataFolderTest, AUsersRefusalAndFailureNameTheFolderThatCouldNotBeMade) {
    RUN_AS_UNPRIVILEGED_USER();
    TemporaryFolder folder;
    // The user's temporary folders lie in one of their own; the folder that holds that one is not theirs.
    const fs::path own = fs::path(folder.path()).parent_path();
    const fs::path notOwn = own.parent_path();
    struct stat status {};
    ASSERT_EQ(::stat(notOwn.c_str(), &status), 0) << notOwn;
    ASSERT_NE(status.st_uid, ::geteuid()) << notOwn << " belongs to the user running";
    // beside is a sibling of own inside notOwn, so making the path means making a folder inside a
    // folder the user does not own.
    const std::string beside = (notOwn / (fs::path(folder.path()).filename().string() + "-beside")).string();
    const auto refused = prepareDataFolder(beside + "/.local/share/quorvane", DataFolderOrigin::standard);
    ASSERT_FALSE(refused);
    const std::string line = refused.error().localizedDescription;
    EXPECT_NE(line.find(beside + " would be made inside " + notOwn.string()), std::string::npos) << line;
    // Advice meant for root is not given to an unprivileged user.
    EXPECT_EQ(line.find("start it as that user"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(beside));

    fs::create_directory(folder.file("closed"));
    // A mode of 0500 makes any mkdir inside closed fail. Both origins must name closed/.local, the
    // first folder that could not be made, rather than the full path.
    fs::permissions(folder.file("closed"), fs::perms::owner_read | fs::perms::owner_exec);
    for (const auto origin : {DataFolderOrigin::named, DataFolderOrigin::standard}) {
        const auto failed = prepareDataFolder(folder.file("closed/.local/share/quorvane"), origin);
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.error().localizedDescription.find("cannot create " + folder.file("closed/.local") +
                                                           ": Permission denied"),
                  std::string::npos)
            << failed.error().localizedDescription;
    }
    // Write permission is restored so TemporaryFolder can remove the folder.
    fs::permissions(folder.file("closed"), fs::perms::owner_all);
}

} // namespace shared_machine
