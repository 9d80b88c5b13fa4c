/*
 * Checks where the special folders lie under the documents folder, which names each listing shows,
 * and how freePathInFolder picks an unused name. The DataFolderTest fixture supplies documents(),
 * and the path checks compare against it as literal text. The listing table gives three booleans
 * per name, in the order documents, iCloud folder, trash. The free-path test fills a temporary
 * folder first and then asks for names in it, with a separator that defaults to a space.
 */
#include "shared/DocumentsLayout.h"
#include "support/DataFolderTest.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class DocumentsLayoutTest : public DataFolderTest {};

TEST_F(DocumentsLayoutTest, SpecialFoldersLieInTheDocumentsFolder) {
    EXPECT_EQ(documentsPath(), documents());
    EXPECT_EQ(iCloudFolderPath(), documents() + "/ICloud");
    EXPECT_EQ(deletedFolderPath(), documents() + "/Deleted");
}

TEST_F(DocumentsLayoutTest, EachFolderListsByItsOwnRule) {
    struct Case {
        std::string name;
        bool inDocuments, inICloudFolder, inTrash;
    };
    // As the rows read, the bare names Deleted and ICloud show only in the trash. The same names
    // with an extension show everywhere but the documents. A name starting with a dot shows
    // nowhere, even when it has an audio extension.
    for (const auto& entry : {Case{"take.mp3", true, true, true}, Case{"Talks", true, true, true},
                              Case{"Deleted", false, false, true}, Case{"Deleted.mp3", false, true, true},
                              Case{"ICloud", false, false, true}, Case{"ICloud.m4a", false, true, true},
                              Case{".DS_Store", false, false, false},
                              Case{".hidden.mp3", false, false, false}, Case{".mp3", false, false, false}}) {
        EXPECT_EQ(isListedInDocuments(entry.name), entry.inDocuments) << entry.name;
        EXPECT_EQ(isListedInICloudFolder(entry.name), entry.inICloudFolder) << entry.name;
        EXPECT_EQ(isListedInTrash(entry.name), entry.inTrash) << entry.name;
    }
}

TEST_F(DocumentsLayoutTest, FreePathNumbersANameThatIsTaken) {
    TemporaryFolder folder;
    for (auto name : {"take.mp3", "take 1.mp3", "take_1.mp3", "notes", "a.tar.gz"})
        writeTextFile(folder.file(name), "x");
    std::filesystem::create_directory(folder.file("Talks"));
    // This link points at a target that does not exist, yet its name still counts as taken, so it
    // gets a number.
    std::filesystem::create_symlink(folder.file("gone"), folder.file("dangling.mp3"));
    struct Case {
        std::string name;
        std::optional<std::string> expected;
        std::string separator = " ";
    };
    // Because "take 1.mp3" already exists, the count goes on to "take 2.mp3". For "a.tar.gz" the
    // number goes before the last extension only. A folder ("Talks") and a file with no extension
    // ("notes") are numbered too. A name that climbs out of the folder, or is "..", or is empty
    // gives no path at all. With "_", "take_1.mp3" is taken, so the result is "take_2.mp3"; the
    // separator matters only when a name clashes.
    for (const auto& entry :
         {Case{"new.mp3", "new.mp3"}, Case{"take.mp3", "take 2.mp3"}, Case{"notes", "notes 1"},
          Case{"Talks", "Talks 1"}, Case{"a.tar.gz", "a.tar 1.gz"}, Case{"dangling.mp3", "dangling 1.mp3"},
          Case{"../escape.mp3", std::nullopt}, Case{"..", std::nullopt}, Case{"", std::nullopt},
          Case{"take.mp3", "take_2.mp3", "_"}, Case{"new.mp3", "new.mp3", "_"}}) {
        const auto path = freePathInFolder(folder.path(), entry.name, entry.separator);
        EXPECT_EQ(path, entry.expected ? std::optional(folder.file(*entry.expected)) : std::nullopt)
            << entry.name;
    }
}

} // namespace
