#include "platform/kits/ICloud.h"
#include "platform/foundation/RunLoop.h"
#include "support/ConsoleCapture.h"
#include "support/ICloudTestSupport.h"
#include "support/TemporaryFolder.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class ICloudTest : public testing::Test {
  protected:
    std::string container() const { return folder_.file("iCloud"); }

    ICloud& cloud() { return *cloud_; }

    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        for (const auto& file : cloud_->getListOfCloudFiles().value_or(std::vector<URL>{}))
            names.push_back(file.lastPathComponent());
        return names;
    }

    // Everything in the temporary folder outside the container.
    std::vector<std::string> entriesBesideTheContainer() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            if (entry.path() != container()) names.push_back(entry.path().filename());
        return names;
    }

    TemporaryFolder folder_;
    std::shared_ptr<RecordingICloudDelegate> delegate_ = std::make_shared<RecordingICloudDelegate>();
    std::unique_ptr<ICloud> cloud_ = std::make_unique<ICloud>(container());
};

TEST_F(ICloudTest, SaveFetchRenameAndDeleteADocument) {
    cloud().setDelegate(delegate_);
    const Data contents = dataFromString("ID3 recording bytes \x01\x02");

    const auto saved = saveDocument(cloud(), "first.mp3", contents);
    ASSERT_FALSE(saved.error) << saved.error->localizedDescription;
    EXPECT_EQ(saved.document->fileURL.path(), container() + "/first.mp3");
    EXPECT_EQ(saved.data, contents);
    EXPECT_EQ(listedNames(), std::vector<std::string>{"first.mp3"});

    const auto fetched = fetchDocument(cloud(), "first.mp3");
    ASSERT_FALSE(fetched.error);
    EXPECT_EQ(fetched.data, contents);
    EXPECT_TRUE(fetched.document->fileModificationDate);

    EXPECT_FALSE(renameDocument(cloud(), "first.mp3", "second.mp3"));
    EXPECT_EQ(listedNames(), std::vector<std::string>{"second.mp3"});
    EXPECT_EQ(fetchDocument(cloud(), "second.mp3").data, contents);

    EXPECT_FALSE(deleteDocument(cloud(), "second.mp3"));
    EXPECT_TRUE(listedNames().empty());

    // Each change told the delegate, on the main thread, with the list as it then was.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate_->fileChanges().size() == 3; }, 5));
    const auto changes = delegate_->fileChanges();
    EXPECT_EQ(changes[0].newFileNames, std::vector<std::string>{"first.mp3"});
    EXPECT_EQ(changes[1].newFileNames, std::vector<std::string>{"second.mp3"});
    EXPECT_TRUE(changes[2].files.empty());
    EXPECT_TRUE(delegate_->everyCallOnMainThread());
}

TEST_F(ICloudTest, SavingAgainReplacesTheDocumentAndASaveNeedsNoCompletion) {
    cloud().setDelegate(delegate_);
    cloud().saveAndCloseDocumentWithName("memo.mp3", dataFromString("old"));
    cloud().saveAndCloseDocumentWithName("memo.mp3", dataFromString("new"));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate_->fileChanges().size() == 2; }, 5));
    EXPECT_EQ(fetchDocument(cloud(), "memo.mp3").data, dataFromString("new"));
    EXPECT_EQ(listedNames(), std::vector<std::string>{"memo.mp3"});
}

TEST_F(ICloudTest, RenameOntoAnExistingDocumentFailsAndChangesNothing) {
    saveDocument(cloud(), "a.mp3", dataFromString("A"));
    saveDocument(cloud(), "b.mp3", dataFromString("B"));

    const auto error = renameDocument(cloud(), "a.mp3", "b.mp3");

    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EEXIST);
    EXPECT_EQ(fetchDocument(cloud(), "a.mp3").data, dataFromString("A"));
    EXPECT_EQ(fetchDocument(cloud(), "b.mp3").data, dataFromString("B"));
}

TEST_F(ICloudTest, MissingDocumentsAreErrors) {
    saveDocument(cloud(), "present.mp3", dataFromString("here"));
    EXPECT_EQ(fetchDocument(cloud(), "absent.mp3").error->code, ENOENT);
    EXPECT_EQ(deleteDocument(cloud(), "absent.mp3")->code, ENOENT);
    EXPECT_EQ(renameDocument(cloud(), "absent.mp3", "other.mp3")->code, ENOENT);
}

TEST_F(ICloudTest, NamesThatLeaveTheContainerOrHideInItAreRefused) {
    saveDocument(cloud(), "kept.mp3", dataFromString("kept"));
    writeTextFile(folder_.file("outside.mp3"), "outside");
    const std::vector<std::string> names{
        "",          ".",          "..",          "../outside.mp3", "../escaped.mp3",
        "sub/x.mp3", "/tmp/x.mp3", ".hidden.mp3", ".saving",        std::string("nul\0.mp3", 8)};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(saveDocument(cloud(), name, dataFromString("hostile")).error->code, EINVAL);
        EXPECT_EQ(fetchDocument(cloud(), name).error->code, EINVAL);
        EXPECT_EQ(deleteDocument(cloud(), name)->code, EINVAL);
        EXPECT_EQ(renameDocument(cloud(), "kept.mp3", name)->code, EINVAL);
        EXPECT_EQ(renameDocument(cloud(), name, "kept2.mp3")->code, EINVAL);
    }
    EXPECT_EQ(readTextFile(folder_.file("outside.mp3")), "outside");
    EXPECT_EQ(entriesBesideTheContainer(), std::vector<std::string>{"outside.mp3"});
    EXPECT_EQ(listedNames(), std::vector<std::string>{"kept.mp3"});
}

TEST_F(ICloudTest, SetUpReportsAvailabilityThenFinishedOnTheMainThread) {
    cloud().setDelegate(delegate_);
    std::filesystem::create_directories(container() + "/.saving");
    writeTextFile(container() + "/.saving/cut-off.mp3.AbCdEf", "left by an earlier run");

    cloud().setupiCloudDocumentSync();

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate_->setUpFinishedCount() == 1; }, 5));
    EXPECT_EQ(delegate_->availabilityChanges(), std::vector<bool>{true});
    EXPECT_TRUE(delegate_->everyCallOnMainThread());
    EXPECT_TRUE(cloud().checkCloudAvailability());
    EXPECT_TRUE(std::filesystem::is_empty(container() + "/.saving"));
    EXPECT_TRUE(listedNames().empty());
}

TEST_F(ICloudTest, ContainerThatCannotBeMadeIsUnavailable) {
    writeTextFile(container(), "a file where the container should be");
    cloud().setDelegate(delegate_);

    cloud().setupiCloudDocumentSync();

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate_->availabilityChanges().empty(); }, 5));
    EXPECT_EQ(delegate_->availabilityChanges(), std::vector<bool>{false});
    EXPECT_EQ(delegate_->setUpFinishedCount(), 0);
    EXPECT_FALSE(cloud().checkCloudAvailability());
    EXPECT_FALSE(cloud().getListOfCloudFiles());
    EXPECT_TRUE(saveDocument(cloud(), "x.mp3", dataFromString("x")).error);
}

TEST_F(ICloudTest, RefreshAnswersWithTheListAndTheNamesNewSinceTheLastAnswer) {
    cloud().setDelegate(delegate_);
    cloud().updateFiles();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate_->fileChanges().size() == 1; }, 5));
    // A document put into the container by something else, and a hidden file, which is no document.
    std::filesystem::create_directories(container());
    writeTextFile(container() + "/dropped.mp3", "dropped in");
    writeTextFile(container() + "/.DS_Store", "");

    cloud().updateFiles();
    cloud().updateFiles();

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate_->fileChanges().size() == 3; }, 5));
    const auto changes = delegate_->fileChanges();
    EXPECT_TRUE(changes[0].files.empty());
    EXPECT_EQ(changes[1].newFileNames, std::vector<std::string>{"dropped.mp3"});
    ASSERT_EQ(changes[2].files.size(), 1u);
    EXPECT_EQ(changes[2].files[0].path(), container() + "/dropped.mp3");
    EXPECT_TRUE(changes[2].newFileNames.empty());
    // The container appeared after the first refresh, so the availability was reported as it changed.
    EXPECT_EQ(delegate_->availabilityChanges(), (std::vector<bool>{false, true}));
}

TEST_F(ICloudTest, ADelegateThatIsGoneIsNotCalled) {
    cloud().setDelegate(delegate_);
    std::weak_ptr<RecordingICloudDelegate> watched = delegate_;
    delegate_.reset();
    bool saved = false;
    cloud().saveAndCloseDocumentWithName("late.mp3", dataFromString("x"),
                                         [&](auto, auto, auto) { saved = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return saved; }, 5));
    RunLoop::main().runPending();
    EXPECT_TRUE(watched.expired());
}

TEST_F(ICloudTest, VerboseLoggingNamesEachOperation) {
    ConsoleCapture console;
    cloud().setVerboseLogging(true);
    saveDocument(cloud(), "logged.mp3", dataFromString("secret contents"));
    deleteDocument(cloud(), "logged.mp3");
    EXPECT_TRUE(console.contains("iCloud: saved logged.mp3"));
    EXPECT_TRUE(console.contains("iCloud: deleted logged.mp3"));
    EXPECT_FALSE(console.contains("secret contents"));
}

} // namespace
