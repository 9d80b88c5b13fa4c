/*
 * Checks landDownload and landDownloadedData, which move a finished download, or write downloaded
 * bytes, into a folder under a cleaned, free name. Each case runs in fresh scratch and documents
 * folders that hold one local "take.mp3". The iCloud sync setting is stored in NSUserDefaults, and
 * a stub AppServices is installed for the run. After each call the test checks the resulting path
 * or error code, that the local file is unchanged, that the folder holds nothing else, that the
 * temporary file is gone, and what was sent to iCloud.
 */
#include "shared/LandDownload.h"
#include "platform/foundation/NSUserDefaults.h"
#include "shared/AppServices.h"
#include "shared/SettingsKeys.h"
#include "support/DataFolderTest.h"
#include "support/TemporaryFolder.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace {

// Keeps what was saved to iCloud; the other services are not used by landing.
class ICloudSaves : public AppServices {
  public:
    void showHud() override {}
    void hidehud() override {}
    void setUpProgressViewWithTitle(const std::string&, const std::string&) override {}
    void showDownloadProgressinView() override {}
    void setProgressOfFileOperation(float) override {}
    void removeProgressview() override {}
    void savetoIcloudFile(const std::string& name, Data data) override {
        saved.emplace_back(name, std::string(data.begin(), data.end()));
    }
    std::string getTheFormatDate(Date) const override { return ""; }
    std::shared_ptr<SugarSyncClient> sharedSugarSyncClient() const override { return nullptr; }
    std::vector<std::shared_ptr<File>>& deletedItems() override { return deleted; }
    void setStrFullPath(const std::string&) override {}

    // Each save is kept as its name and its content as text, and the list is compared with the
    // expected one after each case.
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::shared_ptr<File>> deleted;
};

enum class Source { file, data };
enum class Folder { present, missing };

// Collects the file names at the top level of a folder only; the set makes the comparison
// independent of order.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

class LandDownloadTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The stub is installed before each test and removed in TearDown, so it does not stay
        // installed after the test.
        setAppServices(services);
    }
    void TearDown() override { resetAppServices(); }

    std::shared_ptr<ICloudSaves> services = std::make_shared<ICloudSaves>();
};

TEST_F(LandDownloadTest, LandsUnderAVisibleFreeNameInsideTheFolderOnly) {
    struct Case {
        std::string name;
        LandingRules rules;
        // The name landed under, or the error's code.
        std::optional<std::string> landedAs;
        // The error code is only read when landedAs is empty.
        int errorCode = 0;
        Source source = Source::file;
        bool iCloudSync = false;
        Folder folder = Folder::present;
        // As the rows show, of(n) is always checked, and of(0) fails against the 10-byte file.
        // ofPositive(0) and a negative optional value impose no check. A non-negative optional
        // value is checked, so 150 gives EIO.
        DeclaredSize declared = DeclaredSize::none();
    };
    // keepLocal refuses a taken name with EEXIST instead of numbering it. withICloud numbers the
    // name and also asks for an iCloud copy while the sync setting is on.
    const LandingRules keepLocal{TakenName::keepLocalFile, ICloudCopy::none};
    const LandingRules withICloud{TakenName::nextFreeName, ICloudCopy::whileICloudSyncIsOn};
    // As the rows read, leading dots are dropped (".hidden.mp3" lands as "hidden.mp3" and
    // "...take" as "take"), and control characters vanish. A name left empty or reduced to a dot
    // gives EINVAL. The reserved names Deleted and ICloud become "Download", keeping any
    // extension. A folder that was never made gives ENOENT.
    const std::vector<Case> cases{
        {"new.mp3", {}, "new.mp3"},
        {"new.mp3", {}, "new.mp3", 0, Source::data},
        {"take.mp3", {}, "take 1.mp3"},
        {"take.mp3", {}, "take 1.mp3", 0, Source::data},
        {"take.mp3", keepLocal, std::nullopt, EEXIST},
        {"other.mp3", keepLocal, "other.mp3"},
        {".hidden.mp3", {}, "hidden.mp3"},
        {"..mp3", {}, "mp3"},
        {std::string("a\x01"
                     "b\tc\x7f\n.mp3"),
         {},
         "abc.mp3"},
        {"x\xc2\x85y\xc2\xa0z.mp3", {}, "xy\xc2\xa0z.mp3"},
        {"..", {}, std::nullopt, EINVAL},
        {"", {}, std::nullopt, EINVAL},
        {"\x1b.", {}, std::nullopt, EINVAL},
        {"...take", {}, "take"},
        {"Deleted.mp3", {}, "Download.mp3"},
        {"ICloud", {}, "Download"},
        // A "/" is a letter of a server's name: no folder here, on every road.
        {"../escape.mp3",
         {},
         "\xEF\xBC\x8F"
         "escape.mp3"},
        {"a/b.mp3",
         {},
         "a\xEF\xBC\x8F"
         "b.mp3"},
        {"sub/x/",
         {},
         "sub\xEF\xBC\x8F"
         "x\xEF\xBC\x8F"},
        {"/", {}, "\xEF\xBC\x8F"},
        {"\xEF\xBF\xBD/", {}, "\xEF\xBF\xBD\xEF\xBC\x8F"},
        {"Deleted/x.mp3",
         {},
         "Deleted\xEF\xBC\x8F"
         "x.mp3"},
        {"take.mp3", withICloud, "take 1.mp3", 0, Source::file, true},
        {"new.mp3", withICloud, "new.mp3", 0, Source::data, true},
        {"new.mp3", withICloud, "new.mp3", 0, Source::file, false},
        {"new.mp3", {}, "new.mp3", 0, Source::file, true},
        {"new.mp3", {}, std::nullopt, ENOENT, Source::file, false, Folder::missing},
        // "downloaded" is 10 bytes: only a file of the size the service declared lands.
        {"whole.mp3", {}, "whole.mp3", 0, Source::file, false, Folder::present, DeclaredSize::of(10)},
        {"cut.mp3", {}, std::nullopt, EIO, Source::file, false, Folder::present, DeclaredSize::of(343)},
        {"long.mp3", {}, std::nullopt, EIO, Source::file, false, Folder::present, DeclaredSize::of(9)},
        {"empty.mp3", {}, std::nullopt, EIO, Source::file, false, Folder::present, DeclaredSize::of(0)},
        {"cut.mp3", withICloud, std::nullopt, EIO, Source::file, true, Folder::present, DeclaredSize::of(11)},
        {"zero.mp3", {}, "zero.mp3", 0, Source::file, false, Folder::present, DeclaredSize::ofPositive(0)},
        {"neg.mp3",
         {},
         "neg.mp3",
         0,
         Source::file,
         false,
         Folder::present,
         DeclaredSize::ofOptional(std::optional<std::int64_t>(-1))},
        {"listed.mp3",
         {},
         "listed.mp3",
         0,
         Source::file,
         false,
         Folder::present,
         DeclaredSize::ofOptional(std::optional<std::int64_t>(10))},
        {"listed.mp3",
         {},
         std::nullopt,
         EIO,
         Source::file,
         false,
         Folder::present,
         DeclaredSize::ofOptional(std::optional<std::uint64_t>(150))},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::PrintToString(entry.name));
        TemporaryFolder scratch, documents;
        writeTextFile(documents.file("take.mp3"), "local");
        const std::string folder =
            entry.folder == Folder::present ? documents.path() : documents.file("gone");
        const std::string temporary = scratch.file("download.tmp");
        // Data cases leave no temporary file, so the later check that it does not exist holds for
        // both sources.
        if (entry.source == Source::file) writeTextFile(temporary, "downloaded");
        // The setting is written in every case, so no earlier case's value carries over.
        NSUserDefaults::standardUserDefaults().setBool(entry.iCloudSync, SettingsKey::iCloudSync);
        // The saves are cleared so that each case's saves are compared on their own.
        services->saved.clear();

        const auto landed =
            entry.source == Source::file
                ? landDownload(temporary, folder, entry.name, entry.declared, entry.rules)
                : landDownloadedData(dataFromString("downloaded"), folder, entry.name, entry.rules);

        std::set<std::string> expectedNames{"take.mp3"};
        if (entry.landedAs) {
            ASSERT_TRUE(landed) << landed.error().localizedDescription;
            EXPECT_EQ(*landed, documents.file(*entry.landedAs));
            // Checking the content shows that the download itself landed, not a copy of the local
            // "take.mp3".
            EXPECT_EQ(readTextFile(*landed), "downloaded");
            expectedNames.insert(*entry.landedAs);
        } else {
            ASSERT_FALSE(landed);
            EXPECT_EQ(landed.error().code, entry.errorCode) << landed.error().localizedDescription;
        }
        EXPECT_EQ(readTextFile(documents.file("take.mp3")), "local")
            << "a file already there is never replaced";
        EXPECT_EQ(namesIn(documents.path()), expectedNames)
            << "no hidden leftovers, nothing beside the folder";
        EXPECT_FALSE(std::filesystem::exists(temporary)) << "the temporary file is used up either way";
        // Nothing may appear beside the documents folder, which is where "../escape.mp3" would end
        // up if its slash were kept.
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::path(documents.path()).parent_path() / "escape.mp3"));
        // A copy is expected only when the landing succeeded, the setting is on and the rules ask
        // for one. The default rules with the setting on make no copy.
        const bool copied =
            entry.landedAs && entry.iCloudSync && entry.rules.iCloudCopy == ICloudCopy::whileICloudSyncIsOn;
        using Saves = std::vector<std::pair<std::string, std::string>>;
        const Saves expectedSaves = copied ? Saves{{*entry.landedAs, "downloaded"}} : Saves{};
        EXPECT_EQ(services->saved, expectedSaves);
    }
}

} // namespace
