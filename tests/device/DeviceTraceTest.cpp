#include "cloud/ftp/FTPTrace.h"
#include "device/DeviceTestSupport.h"
#include "passcode/PasscodeCoordinator.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIButton.h"
#include "shared/LandDownload.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

// "Fetch" lands a download on a worker thread, as a cloud kit does; "Send" ends an FTP upload.
class TransfersScreen : public UIViewController {
  public:
    explicit TransfersScreen(std::string folder) : folder_(std::move(folder)) {}
    void viewDidLoad() override {
        setTitle("Transfers");
        for (const auto& [title, action] :
             {std::pair{"Fetch", &TransfersScreen::fetch}, std::pair{"Send", &TransfersScreen::send}}) {
            auto button = UIButton::buttonWithType(UIButtonType::system);
            button->setTitle(title, UIControlStateNormal);
            button->addTarget(sharedAs<TransfersScreen>(), action, "tapped:", UIControlEventTouchUpInside);
            view()->addSubview(button);
        }
    }
    void fetch() {
        DispatchQueue::global().async([folder = folder_] {
            EXPECT_TRUE(landDownloadedData(Data{'m', 'p', '3'}, folder, "memo\x1b.mp3"));
        });
    }
    void send() { postFTPTrace("Uploaded memo.mp3"); }

  private:
    std::string folder_;
};

class DeviceTraceTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        show(std::make_shared<TransfersScreen>(folder.path()));
    }
    TemporaryFolder folder;
};

TEST_F(DeviceTraceTest, FinishedTransfersLeaveALineOfTheDevicesOwn) {
    const std::string output = run("tap Fetch\ntap Send\nquit\n", Echo::on);
    const auto fetched = output.find("> tap Fetch\n");
    const auto sent = output.find("> tap Send\n");
    ASSERT_NE(sent, std::string::npos) << output;
    const auto downloaded = output.find("Downloaded memo.mp3\n", fetched);
    EXPECT_LT(downloaded, sent) << "said before the next command, under the name it landed as" << output;
    const auto uploaded = output.find("Uploaded memo.mp3\n", sent);
    EXPECT_LT(uploaded, output.find("> quit")) << output;
}

// The lines name recordings: under the lock they wait, and come once the passcode is entered.
TEST_F(DeviceTraceTest, UnderTheLockFinishedWorkWaitsUntilThePasscodeIsEntered) {
    PasscodeCoordinator::resetSharedCoordinator();
    auto coordinator = PasscodeCoordinator::sharedCoordinator();
    ASSERT_TRUE(coordinator->setPasscode("2580"));
    coordinator->togglePasscodeProtection(true);
    coordinator->activatePasscodeProtection();
    coordinator->presentLockScreenWithPasscodeType(PasscodeType::lock);
    // As the device starts: the transfers end under the lock.
    DispatchQueue::main().async([this] {
        EXPECT_TRUE(landDownloadedData(Data{'m', 'p', '3'}, folder.path(), "Salary talk.mp3"));
        postFTPTrace("Uploaded Salary talk.mp3");
    });
    const std::string output = run("screen\ntap 2\ntap 5\ntap 8\ntap 0\nscreen\nquit\n", Echo::on);
    PasscodeCoordinator::resetSharedCoordinator();
    const auto entered = output.find("> tap 0\n");
    ASSERT_NE(entered, std::string::npos) << output;
    EXPECT_EQ(output.substr(0, entered).find("Salary talk"), std::string::npos) << output;
    const auto downloaded = output.find("Downloaded Salary talk.mp3\n", entered);
    const auto uploaded = output.find("Uploaded Salary talk.mp3\n", entered);
    EXPECT_LT(downloaded, output.find("> screen", entered)) << "printed as the lock is passed\n" << output;
    EXPECT_LT(uploaded, output.find("> screen", entered)) << output;
}

} // namespace
