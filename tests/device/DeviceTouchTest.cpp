#include "device/DeviceTestSupport.h"
#include "platform/system/MicrophonePermission.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

#include <gtest/gtest.h>

namespace {

// A screen whose button asks for the microphone and shows the answer, and whose sort item opens a menu.
class MicrophoneScreen : public UIViewController {
  public:
    void viewDidLoad() override {
        setTitle("Recorder");
        auto button = UIButton::buttonWithType(UIButtonType::system);
        button->setTitle("Record", UIControlStateNormal);
        button->accessibilityIdentifier = "home.recordButton";
        button->addTarget(sharedAs<MicrophoneScreen>(), &MicrophoneScreen::record,
                          "goToRecording:", UIControlEventTouchUpInside);
        view()->addSubview(button);
        answer = std::make_shared<UILabel>();
        view()->addSubview(answer);
        auto sort = UIAction::actionWithTitle("Name", nullptr, "",
                                              [this](UIAction&) { answer->text = "sorted by name"; });
        navigationItem().setRightBarButtonItem(UIBarButtonItem::initWithTitle(
            "", UIImage::systemImageNamed("ellipsis.circle"), UIMenu::menuWithChildren({sort})));
        navigationItem().rightBarButtonItem()->accessibilityIdentifier = "home.sortButton";
    }
    void record() {
        std::weak_ptr<MicrophoneScreen> weak = sharedAs<MicrophoneScreen>();
        MicrophonePermission::requestRecordPermission([weak](bool granted) {
            if (auto self = weak.lock()) self->answer->text = granted ? "recording" : "refused";
        });
    }
    std::shared_ptr<UILabel> answer;
};

class DeviceTouchTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        show(std::make_shared<MicrophoneScreen>());
    }
};

TEST_F(DeviceTouchTest, PermissionQuestionTakesTheNextLineAsItsAnswerAndIsNotAskedAgain) {
    const std::string output = run("tap home.recordButton\nmaybe\ny\ntap Record\nquit\n");
    EXPECT_NE(output.find("? Quorvane would like to use the microphone. Allow? (y/n)"), std::string::npos)
        << output;
    EXPECT_NE(output.find("answer y or n"), std::string::npos);
    EXPECT_NE(output.find("label \"recording\""), std::string::npos) << output;
    EXPECT_EQ(output.find("? Quorvane", output.find("? Quorvane") + 1), std::string::npos) << "asked once";
    EXPECT_EQ(MicrophonePermission::recordPermission(), AVAudioSessionRecordPermission::granted);
}

TEST_F(DeviceTouchTest, MenuOpensOnTapAndChoosingRunsTheAction) {
    const std::string output = run("tap home.sortButton\nmenu Name\nmenu Name\nquit\n");
    EXPECT_NE(output.find("menu\n  (Name)\n"), std::string::npos) << output;
    EXPECT_NE(output.find("label \"sorted by name\""), std::string::npos);
    EXPECT_NE(output.find("! no menu is open"), std::string::npos) << "choosing closes the menu";
}

TEST_F(DeviceTouchTest, UnknownTargetsAndRootBackSayWhy) {
    const std::string output = run("tap nowhere\nback\nrow 0 0\nquit\n");
    EXPECT_NE(output.find("! nothing on screen is called nowhere"), std::string::npos) << output;
    EXPECT_NE(output.find("! there is no back on this screen"), std::string::npos);
    EXPECT_NE(output.find("! no table on screen"), std::string::npos);
}

} // namespace
