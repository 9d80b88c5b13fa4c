/*
 * Checks how a device run handles a question it asks partway through a script. Tapping Record asks
 * for the microphone, and the device then reads the following lines as answers until one is y or
 * n. A help, screen or unrelated line gets its own reply followed by the question again. Quit ends
 * the run and leaves the permission undetermined, and the device keeps the first refused line so
 * it can be read afterwards.
 */
#include "device/Device.h"
#include "device/DeviceTestSupport.h"
#include "platform/system/MicrophonePermission.h"
#include "platform/system/PermissionStore.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// A screen whose button asks for the microphone and shows the answer.
class AskingScreen : public UIViewController {
  public:
    void viewDidLoad() override {
        setTitle("Recorder");
        auto button = UIButton::buttonWithType(UIButtonType::system);
        button->setTitle("Record", UIControlStateNormal);
        button->addTarget(sharedAs<AskingScreen>(), &AskingScreen::record, "record:", UIControlEventTouchUpInside);
        view()->addSubview(button);
        answer = std::make_shared<UILabel>();
        view()->addSubview(answer);
    }
    void record() {
        std::weak_ptr<AskingScreen> weak = sharedAs<AskingScreen>();
        // The closure holds only a weak pointer, so an answer that arrives after the screen is
        // gone changes nothing.
        MicrophonePermission::requestRecordPermission([weak](bool granted) {
            if (auto self = weak.lock()) self->answer->text = granted ? "recording" : "refused";
        });
    }
    std::shared_ptr<UILabel> answer;
};

class DeviceQuestionsTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // Clears any stored microphone answer, so each test starts undetermined and the tap really
        // asks.
        PermissionStore::setAnswer("microphone", std::nullopt);
        show(std::make_shared<AskingScreen>());
    }
    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t found = 0;
        // Searching again from at + 1 counts overlapping matches as well: "aaa" holds "aa" twice.
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    }
    const std::string question = "? Quorvane would like to use the microphone. Allow? (y/n)\n";
};

TEST_F(DeviceQuestionsTest, HelpScreenAndOtherLinesAskAgainWithoutAnswering) {
    const std::string output = run("tap Record\nhelp\nscreen\ntap Record\ny\nquit\n", Echo::on);
    // Four askings: the first tap, again after help, again after screen, and again after the
    // second tap. The y then answers the question, and it is not asked again.
    EXPECT_EQ(count(output, question), 4u) << output;
    EXPECT_NE(output.find("> help\ny or n answers; also: screen, quit\n" + question), std::string::npos) << output;
    EXPECT_NE(output.find("> screen\n== Recorder ==\n"), std::string::npos) << output;
    EXPECT_NE(output.find("> tap Record\n! answer y or n (help, screen and quit work here too)\n" + question),
              std::string::npos)
        << "one short line and the question again";
    EXPECT_NE(output.find("label \"recording\""), std::string::npos) << output;
}

TEST_F(DeviceQuestionsTest, QuitAtAQuestionEndsTheDevice) {
    const std::string output = run("tap Record\nquit\nscreen\n", Echo::on);
    EXPECT_NE(output.find(question + "> quit\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("> screen"), std::string::npos) << "nothing is read after quit";
    // No y or n was read before the quit, so the permission stays undetermined.
    EXPECT_EQ(MicrophonePermission::recordPermission(), AVAudioSessionRecordPermission::undetermined);
}

TEST_F(DeviceQuestionsTest, TheFirstRefusedStepIsNamed) {
    std::istringstream input("tap Record\nmaybe\ny\ntap nowhere\nquit\n");
    std::ostringstream output;
    Device device(input, output);
    device.run();
    ASSERT_TRUE(device.firstRefusedStep()) << output.str();
    EXPECT_EQ(*device.firstRefusedStep(), "line 2: maybe");

    std::istringstream clean("screen\nquit\n");
    Device again(clean, output);
    again.run();
    // A script in which nothing is refused leaves the value empty, even though it writes to the
    // same output as the first device.
    EXPECT_FALSE(again.firstRefusedStep());
}

} // namespace
