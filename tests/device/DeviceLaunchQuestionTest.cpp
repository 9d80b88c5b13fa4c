#include "device/Device.h"
#include "device/DeviceTestSupport.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/system/PermissionPrompt.h"
#include "platform/uikit/UILabel.h"

#include <gtest/gtest.h>

namespace {

// Asks its question half a second after it loads, as the home screen asks the system's tracking question.
class AsksLaterScreen : public UIViewController {
  public:
    void viewDidLoad() override {
        setTitle("Asks later");
        answer = std::make_shared<UILabel>();
        view()->addSubview(answer);
        std::weak_ptr<AsksLaterScreen> weak = sharedAs<AsksLaterScreen>();
        DispatchQueue::main().asyncAfter(0.5, [weak] {
            PermissionPrompt::ask("Track you? (y/n)", [weak](bool allowed) {
                if (auto self = weak.lock()) self->answer->text = allowed ? "allowed" : "denied";
            });
        });
    }
    std::shared_ptr<UILabel> answer;
};

class DeviceLaunchQuestionTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        show(screen);
    }
    std::shared_ptr<AsksLaterScreen> screen = std::make_shared<AsksLaterScreen>();
};

// Pasted before the question comes, the first line still answers it; notes after two blanks and a "#" are
// left out of answers and commands alike.
TEST_F(DeviceLaunchQuestionTest, ALinePastedAtOnceAnswersTheQuestionTheLaunchAsksAMomentLater) {
    const std::string printed = runTyped("y    # allowed (asked once)\nscreen  # the answer shows\nquit\n");
    const auto home = printed.find("== Asks later ==");
    const auto asked = printed.find("? Track you? (y/n)\n", home);
    const auto answered = printed.find("label \"allowed\"", asked);
    EXPECT_EQ(home, 0u) << printed;
    EXPECT_NE(asked, std::string::npos) << "asked after the first screen, before a line is read" << printed;
    EXPECT_NE(answered, std::string::npos) << printed;
    EXPECT_EQ(printed.find("! "), std::string::npos) << "no line refused" << printed;
    EXPECT_EQ(printed.find("? Track you?", asked + 1), std::string::npos) << "asked once" << printed;
}

} // namespace
