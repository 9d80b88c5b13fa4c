#include "platform/foundation/HeldDataFolder.h"
#include "platform/system/ATTrackingManager.h"
#include "platform/system/MicrophonePermission.h"
#include "platform/system/PermissionPrompt.h"
#include "platform/system/PermissionStore.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class PermissionTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        PermissionPrompt::setAsker([this](const std::string& question, PermissionPrompt::Answer answer) {
            questions.push_back(question);
            answer(nextAnswer);
        });
    }
    void TearDown() override { PermissionPrompt::setAsker({}); }
    std::vector<std::string> questions;
    bool nextAnswer = true;
};

TEST_F(PermissionTest, TrackingIsAskedOnceAndTheAnswerKept) {
    EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(),
              ATTrackingManagerAuthorizationStatus::notDetermined);
    std::vector<ATTrackingManagerAuthorizationStatus> answers;
    const auto collect = [&](ATTrackingManagerAuthorizationStatus status) { answers.push_back(status); };
    ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(collect);
    nextAnswer = false;
    ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(collect);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(answers, (std::vector<ATTrackingManagerAuthorizationStatus>{
                           ATTrackingManagerAuthorizationStatus::authorized,
                           ATTrackingManagerAuthorizationStatus::authorized}));
}

TEST_F(PermissionTest, MicrophoneStartsUndeterminedAndTestsCanSetItDirectly) {
    EXPECT_EQ(MicrophonePermission::recordPermission(), AVAudioSessionRecordPermission::undetermined);
    MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission::denied);
    bool granted = true;
    MicrophonePermission::requestRecordPermission([&](bool answer) { granted = answer; });
    EXPECT_FALSE(granted);
    EXPECT_TRUE(questions.empty());
    MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission::undetermined);
    MicrophonePermission::requestRecordPermission([&](bool answer) { granted = answer; });
    EXPECT_TRUE(granted);
    EXPECT_EQ(questions.size(), 1u);
}

TEST_F(PermissionTest, WithoutAnAskerTheAnswerIsNoAndSaysSo) {
    PermissionPrompt::setAsker({});
    ConsoleCapture console;
    bool granted = true;
    MicrophonePermission::requestRecordPermission([&](bool answer) { granted = answer; });
    EXPECT_FALSE(granted);
    EXPECT_TRUE(console.contains("the answer is no"));
}

// How the data folder leaves its path while the device runs.
enum class FolderLeaves { moved, removed, movedAndAnotherInItsPlace, removedAndAFileInItsPlace };

std::string leavingName(const testing::TestParamInfo<FolderLeaves>& info) {
    switch (info.param) {
    case FolderLeaves::moved:
        return "Moved";
    case FolderLeaves::removed:
        return "Removed";
    case FolderLeaves::movedAndAnotherInItsPlace:
        return "MovedAndAnotherInItsPlace";
    case FolderLeaves::removedAndAFileInItsPlace:
        return "RemovedAndAFileInItsPlace";
    }
    return "?";
}

// The test program's data folder, held as a device holds it, leaves its path; put back and let go of at
// the end.
class PermissionsWhenTheDataFolderLeavesTest : public PermissionTest,
                                               public testing::WithParamInterface<FolderLeaves> {
  protected:
    void SetUp() override {
        PermissionTest::SetUp();
        struct stat status {};
        ASSERT_EQ(::stat(home.c_str(), &status), 0);
        device_ = status.st_dev;
        inode_ = status.st_ino;
        HeldDataFolder::hold(home, device_, inode_);
    }
    void TearDown() override {
        HeldDataFolder::release(device_, inode_);
        std::error_code ignored;
        std::filesystem::remove_all(home + ".moved", ignored);
        std::filesystem::remove_all(home, ignored);
        std::filesystem::create_directories(home, ignored);
        PermissionTest::TearDown();
    }
    void leave() {
        const bool moved =
            GetParam() == FolderLeaves::moved || GetParam() == FolderLeaves::movedAndAnotherInItsPlace;
        if (moved)
            std::filesystem::rename(home, home + ".moved");
        else
            std::filesystem::remove_all(home);
        if (GetParam() == FolderLeaves::movedAndAnotherInItsPlace) {
            std::filesystem::create_directories(home);
            writeTextFile(home + "/Permissions.json", R"({"microphone": false})");
        }
        if (GetParam() == FolderLeaves::removedAndAFileInItsPlace) writeTextFile(home, "a file");
    }

    const std::string home = TestDataFolderEnvironment::home();
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// An answer given on the command line, and one typed once the folder has gone, hold for the rest of the
// run: nothing is asked again, whatever the path holds now.
TEST_P(PermissionsWhenTheDataFolderLeavesTest, AnswersGivenDuringTheRunHoldForTheWholeRun) {
    PermissionStore::setAnswer("microphone", true); // --permissions microphone=yes
    leave();

    EXPECT_EQ(MicrophonePermission::recordPermission(), AVAudioSessionRecordPermission::granted);
    bool granted = false;
    MicrophonePermission::requestRecordPermission([&](bool answer) { granted = answer; });
    EXPECT_TRUE(granted);
    EXPECT_TRUE(questions.empty()) << questions.front();

    nextAnswer = false;
    std::vector<ATTrackingManagerAuthorizationStatus> answers;
    const auto collect = [&](ATTrackingManagerAuthorizationStatus status) { answers.push_back(status); };
    ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(collect);
    nextAnswer = true;
    ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(collect);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(answers, (std::vector<ATTrackingManagerAuthorizationStatus>{
                           ATTrackingManagerAuthorizationStatus::denied,
                           ATTrackingManagerAuthorizationStatus::denied}));
    EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(), ATTrackingManagerAuthorizationStatus::denied);
}

INSTANTIATE_TEST_SUITE_P(Leaving, PermissionsWhenTheDataFolderLeavesTest,
                         testing::Values(FolderLeaves::moved, FolderLeaves::removed,
                                         FolderLeaves::movedAndAnotherInItsPlace,
                                         FolderLeaves::removedAndAFileInItsPlace),
                         leavingName);

} // namespace
