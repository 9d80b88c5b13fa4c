#include "FTPScreenTestSupport.h"

#include "cloud/ftp/NetworkManager.h"
#include "cloud/ftp/PutController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/kits/ReplacingUpload.h"

#include <chrono>
#include <filesystem>

namespace {

class PutControllerTest : public FTPScreenTest {
  protected:
    std::shared_ptr<PutController> showPut() {
        auto put = std::make_shared<PutController>();
        present(put);
        return put;
    }
    void fill(PutController& put, const std::string& url, const FTPTestUser& user) {
        put.urlText->text = url;
        put.usernameText->text = user.name;
        put.passwordText->text = user.password;
    }
    testing::AssertionResult untilDone(PutController& put) {
        return until([&] { return !put.isSending(); });
    }
    std::optional<Data> onServer(const std::string& path) {
        return NSFileManager::defaultManager().contentsAtPath(server->root() + "/" + path);
    }
};

TEST_F(PutControllerTest, ThePictureLandsUnderItsNameWithOrWithoutATrailingSlash) {
    std::filesystem::create_directories(server->root() + "/pictures");
    auto put = showPut();
    EXPECT_EQ(put->statusLabel->text, "Tap a picture to start the put");
    for (const std::string folder : {"/pictures", "/pictures/"}) {
        std::filesystem::remove(server->root() + "/pictures/picture1.jpg");
        fill(*put, server->location() + folder, FTPTestServer::oddPassword);
        ASSERT_TRUE(driver.tap("put.picture1"));
        ASSERT_TRUE(untilDone(*put));
        EXPECT_EQ(put->statusLabel->text, "Put succeeded") << folder;
        EXPECT_EQ(onServer("pictures/picture1.jpg"),
                  NSFileManager::defaultManager().contentsAtPath(*PutController::pictureForTag(1)));
    }
    EXPECT_FALSE(put->cancelButton->enabled);
    EXPECT_TRUE(recordedURLs.urlsWithUserInformation().empty());
}

TEST_F(PutControllerTest, AnEmptyFileSucceedsAndBadInputsFail) {
    auto put = showPut();
    const std::string empty = documents() + "/empty.png";
    ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(empty, {}));
    fill(*put, server->location(), FTPTestServer::writer);
    put->startSend(empty);
    ASSERT_TRUE(untilDone(*put));
    EXPECT_EQ(put->statusLabel->text, "Put succeeded");
    EXPECT_EQ(onServer("empty.png"), Data{});

    fill(*put, server->location(), {FTPTestServer::writer.name, "wrong"});
    put->startSend(empty);
    ASSERT_TRUE(untilDone(*put));
    EXPECT_EQ(put->statusLabel->text, "Stream open error");

    fill(*put, "http://x", FTPTestServer::writer);
    ASSERT_TRUE(driver.tap("put.picture0"));
    EXPECT_EQ(put->statusLabel->text, "Invalid URL");
    EXPECT_FALSE(put->isSending());
}

TEST_F(PutControllerTest, ATapWhileSendingChangesNothing) {
    auto put = showPut();
    fill(*put, server->location(), FTPTestServer::writer);
    // The small file would otherwise be sent before the second tap whenever the test thread is slow.
    server->holdAnswer("STOR");
    ASSERT_TRUE(driver.tap("put.picture0"));
    const auto running = put->networkStream;
    ASSERT_TRUE(running);
    ASSERT_TRUE(driver.tap("put.picture2"));
    EXPECT_EQ(put->networkStream, running);
    server->answerNormally("STOR");
    ASSERT_TRUE(untilDone(*put));
    EXPECT_TRUE(onServer("picture0.png"));
    EXPECT_FALSE(onServer("picture2.png"));
}

TEST_F(PutControllerTest, ReleasedWhileSendingItStopsWithStopped) {
    auto put = showPut();
    fill(*put, server->location(), FTPTestServer::writer);
    // Held at the login, so the put is still running when the screen goes.
    server->holdAnswer("USER");
    ASSERT_TRUE(driver.tap("put.picture0"));
    ASSERT_TRUE(put->isSending());
    ASSERT_EQ(NetworkManager::sharedInstance().networkOperationCount(), 1u);
    const auto label = put->statusLabel;
    const std::weak_ptr<PutController> released = put;
    root->dismissViewControllerAnimated(false);
    navigation.reset();
    put.reset();
    driver.settle();
    ASSERT_TRUE(released.expired());
    EXPECT_EQ(label->text, "Stopped");
    EXPECT_EQ(NetworkManager::sharedInstance().networkOperationCount(), 0u);
    server->answerNormally("USER");
}

// The bytes of the file under a temporary upload name in the folder; 0 when there is none.
std::uintmax_t temporaryBytes(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (ReplacingUpload::isTemporaryName(entry.path().filename().string())) return entry.file_size();
    return 0;
}

// A put stopped while its bytes are moving, by the cancel button or by the screen going away, leaves
// nothing on the server that passes for the whole picture: what the put made is deleted again, and a
// file that was there before stays as it was.
TEST_F(PutControllerTest, APutStoppedMidFileLeavesNoWholeLookingFile) {
    const std::string picture = documents() + "/big.png";
    const std::size_t size = 8 * 1024 * 1024;
    ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(picture, Data(size, 0x5a)));
    // In a folder below the login folder, where the put first changes to.
    std::filesystem::create_directories(server->root() + "/up folder");
    const std::string onDisk = server->root() + "/up folder/big.png";
    struct Case {
        const char* status;
        bool existedBefore;
    };
    for (const auto& [status, existedBefore] :
         {Case{"Cancelled", false}, Case{"Stopped", false}, Case{"Cancelled", true}}) {
        SCOPED_TRACE(std::string(status) + (existedBefore ? ", replacing a file" : ""));
        std::filesystem::remove(onDisk);
        if (existedBefore) {
            ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(onDisk, Data{'o', 'l', 'd'}));
        }
        auto put = showPut();
        fill(*put, server->location() + "/up folder", FTPTestServer::writer);
        const auto label = put->statusLabel;
        put->startSend(picture);
        // The screen only writes on its run loop, so it stops here with the file partly sent (under a
        // temporary name beside its own).
        ASSERT_TRUE(until([&] {
            const auto landed = temporaryBytes(server->root() + "/up folder");
            return landed > 0 && landed < size;
        }));
        if (std::string(status) == "Cancelled") {
            ASSERT_TRUE(driver.tap("put.cancelButton"));
        } else {
            root->dismissViewControllerAnimated(false);
            navigation.reset();
            put.reset();
            driver.settle();
        }
        EXPECT_EQ(label->text, status);
        EXPECT_EQ(NetworkManager::sharedInstance().networkOperationCount(), 0u);
        // The stop does not wait for the server; what it leaves to do runs on a global queue.
        DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(20));
        ASSERT_TRUE(DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::milliseconds(0)));
        std::error_code error;
        const auto left = std::filesystem::file_size(onDisk, error);
        if (existedBefore) {
            EXPECT_FALSE(error) << "a file that was there before was deleted";
            EXPECT_EQ(readTextFile(onDisk), "old");
        } else {
            EXPECT_TRUE(error) << "a broken-off put left " << left << " of " << size << " bytes";
        }
        EXPECT_EQ(temporaryBytes(server->root() + "/up folder"), 0u) << "the temporary file stayed";
        put.reset();
        root->dismissViewControllerAnimated(false);
        navigation.reset();
    }

    // A store the server refused made no file, so nothing is deleted after it.
    std::filesystem::remove(onDisk);
    server->forgetRequests();
    auto put = showPut();
    fill(*put, server->location() + "/up folder", FTPTestServer::reader);
    put->startSend(picture);
    ASSERT_TRUE(untilDone(*put));
    EXPECT_EQ(put->statusLabel->text, "Stream open error");
    DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(20));
    for (const auto& request : server->requests())
        EXPECT_NE(request.command, "DELE");
}

TEST_F(PutControllerTest, TheURLFieldWritesOnlyCreateDirURLText) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString("ftp://shown/", "PutURLText");
    auto put = showPut();
    EXPECT_EQ(put->urlText->text, "ftp://shown/");
    put->urlText->text = "ftp://typed/";
    put->textFieldDidEndEditing(*put->urlText);
    EXPECT_EQ(defaults.stringForKey("CreateDirURLText"), "ftp://typed/");
    EXPECT_EQ(defaults.stringForKey("PutURLText"), "ftp://shown/");
    put->passwordText->text = "p@ss:w/rd";
    put->textFieldDidEndEditing(*put->passwordText);
    EXPECT_EQ(preferencesText().find("p@ss:w/rd"), std::string::npos);
}

} // namespace
