#include "library/DeletedFilesViewModel.h"
#include "library/LibraryTestSupport.h"
#include "platform/foundation/NSFileManager.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/TemporaryFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Marks a folder immutable while it lives, so nothing in it can be removed, not even by root. Where
// the file system or the user cannot do that, isSet() is false.
class ImmutableFolder {
  public:
    explicit ImmutableFolder(const std::string& path)
        : descriptor_(::open(path.c_str(), O_RDONLY | O_DIRECTORY)) {
        int flags = 0;
        if (descriptor_ < 0 || ::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        set_ = ::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ImmutableFolder() {
        int flags = 0;
        if (set_ && ::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags);
        }
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool isSet() const { return set_; }

  private:
    int descriptor_;
    bool set_ = false;
};

using Names = std::vector<std::string>;

class DeletedFilesViewModelTest : public DataFolderTest {
  protected:
    std::string local(const std::string& name) const { return documents() + "/" + name; }
    std::string trash(const std::string& name) const { return documents() + "/Deleted/" + name; }

    std::unique_ptr<DeletedFilesViewModel> observedModel() {
        auto model = std::make_unique<DeletedFilesViewModel>();
        model->onDeletedFilesChanged = [this](const auto& files) {
            ++reports;
            reported = namesOf(files);
        };
        model->onError = [this](const std::string& message) { errors.push_back(message); };
        return model;
    }

    int reports = 0;
    Names reported;
    Names errors;
};

TEST_F(DeletedFilesViewModelTest, ListsFilesAndFoldersInFileSystemOrderWithoutHiddenEntries) {
    for (auto name : {"b.mp3", "a.mp3", ".DS_Store", ".x.mp3"})
        writeTextFile(trash(name), "x");
    std::filesystem::create_directory(trash("Old"));
    std::filesystem::create_symlink(trash("gone.mp3"), trash("dangling.mp3"));
    Names expected;
    auto listed = NSFileManager::defaultManager().contentsOfDirectoryAtPath(documents() + "/Deleted");
    ASSERT_TRUE(listed);
    for (const auto& name : *listed) {
        if (name == "a.mp3" || name == "b.mp3" || name == "Old") expected.push_back(name);
    }
    auto model = observedModel();
    model->loadDeletedFiles();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(namesOf(model->deletedFiles), expected);
}

TEST_F(DeletedFilesViewModelTest, RestoreMovesFilesAndFoldersBack) {
    writeTextFile(trash("a.mp3"), "a");
    std::filesystem::create_directory(trash("Old"));
    writeTextFile(trash("Old/inside.mp3"), "inside");
    auto model = observedModel();
    model->loadDeletedFiles();
    while (!model->deletedFiles.empty())
        model->restoreFile(0);
    EXPECT_EQ(readTextFile(local("a.mp3")), "a");
    EXPECT_EQ(readTextFile(local("Old/inside.mp3")), "inside");
    EXPECT_EQ(reports, 3);
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(DeletedFilesViewModelTest, RestoreOntoATakenNameChangesNothing) {
    writeTextFile(trash("a.mp3"), "trashed");
    writeTextFile(local("a.mp3"), "kept");
    auto model = observedModel();
    model->loadDeletedFiles();
    model->restoreFile(0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Could not restore file: ", 0), 0u) << errors[0];
    EXPECT_GT(errors[0].size(), std::string("Could not restore file: ").size());
    // The recording is named, not the data folder it lies in.
    EXPECT_EQ(errors[0], "Could not restore file: Cannot move a.mp3 into Documents: File exists");
    EXPECT_EQ(reports, 1) << "no new listing after a failed restore";
    EXPECT_EQ(readTextFile(trash("a.mp3")), "trashed");
    EXPECT_EQ(readTextFile(local("a.mp3")), "kept");
}

TEST_F(DeletedFilesViewModelTest, RestorePastTheEndDoesNothing) {
    writeTextFile(trash("a.mp3"), "a");
    auto model = observedModel();
    model->loadDeletedFiles();
    model->restoreFile(1);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(std::filesystem::exists(trash("a.mp3")));
}

TEST_F(DeletedFilesViewModelTest, EmptyTrashRemovesEverything) {
    for (auto name : {"a.mp3", ".DS_Store", ".hidden"})
        writeTextFile(trash(name), "x");
    std::filesystem::create_directory(trash("Old"));
    writeTextFile(trash("Old/inside.mp3"), "x");
    auto model = observedModel();
    model->emptyTrash();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(std::filesystem::is_empty(documents() + "/Deleted"));
}

TEST_F(DeletedFilesViewModelTest, EntryThatCannotBeRemovedIsNamedOnTheConsole) {
    writeTextFile(trash("stuck.mp3"), "x");
    ConsoleCapture console;
    ImmutableFolder immutable(documents() + "/Deleted");
    if (!immutable.isSet()) GTEST_SKIP() << "this file system or user cannot make a folder immutable";
    auto model = observedModel();
    model->emptyTrash();
    EXPECT_TRUE(console.contains("Remove failed: ")) << testing::PrintToString(console.lines());
    EXPECT_TRUE(console.contains("Cannot remove stuck.mp3: ")) << testing::PrintToString(console.lines());
    EXPECT_EQ(reported, (Names{"stuck.mp3"}));
}

TEST_F(DeletedFilesViewModelTest, MissingTrashListsEmptyAndIsNotEmptied) {
    std::filesystem::remove_all(documents() + "/Deleted");
    auto model = observedModel();
    model->emptyTrash();
    EXPECT_EQ(reports, 0);
    model->loadDeletedFiles();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(reported.empty());
}

} // namespace
