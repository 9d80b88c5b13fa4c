#include "platform/system/ATTrackingManager.h"
#include "platform/system/MicrophonePermission.h"
#include "platform/system/PermissionPrompt.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"

#include <gtest/gtest.h>
#include <string>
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

} // namespace
