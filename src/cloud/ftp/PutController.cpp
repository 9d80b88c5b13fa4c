#include "cloud/ftp/PutController.h"

#include "cloud/ftp/NetworkManager.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ftp/CFURLCreateCopyAppendingPathComponent.h"
#include "platform/kits/ftp/FTPLocation.h"
#include "platform/security/Keychain.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* putURLKey = "PutURLText";
constexpr const char* createDirURLKey = "CreateDirURLText";
constexpr const char* userNameKey = "Username";
constexpr const char* passwordKey = "Password";
constexpr const char* pictureNames[PutController::pictureCount] = {"picture0.png", "picture1.jpg",
                                                                   "picture2.png"};

long readSome(int fd, std::uint8_t* bytes, std::size_t length) {
    for (;;) {
        const auto count = ::read(fd, bytes, length);
        if (count >= 0 || errno != EINTR) return static_cast<long>(count);
    }
}

} // namespace

PutController::~PutController() {
    // Released while a put runs.
    if (networkStream) stopSendWithStatus("Stopped");
}

std::optional<std::string> PutController::pictureForTag(int tag) {
    if (tag < 0 || tag >= pictureCount) return std::nullopt;
    const auto source =
        NSBundle::mainBundle().pathForResource(std::string("FTPPictures/") + pictureNames[tag], "");
    if (!source) return std::nullopt;
    return NetworkManager::pathForTestImage(*source);
}

void PutController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle("FTP Put");
    urlText->text = NSUserDefaults::standardUserDefaults().stringForKey(putURLKey).value_or("");
    activityIndicator->hidden = true;
    updateStatus("Tap a picture to start the put");
    cancelButton->enabled = false;
}

void PutController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    usernameText->text = NSUserDefaults::standardUserDefaults().stringForKey(userNameKey).value_or("");
    passwordText->text = Keychain::shared().stringForAccount(passwordKey).value_or("");
}

void PutController::textFieldDidEndEditing(UITextField& textField) {
    if (&textField == passwordText.get()) {
        if (Keychain::shared().stringForAccount(passwordKey) != textField.text)
            (void)Keychain::shared().setString(textField.text, passwordKey);
        return;
    }
    const char* key = &textField == urlText.get() ? createDirURLKey : userNameKey;
    auto& defaults = NSUserDefaults::standardUserDefaults();
    if (defaults.stringForKey(key) != textField.text) {
        defaults.setString(textField.text, key);
        (void)defaults.synchronize();
    }
}

bool PutController::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    return false;
}

void PutController::sendAction(const std::shared_ptr<UIControl>& sender) {
    if (isSending() || !sender) return;
    if (auto picture = pictureForTag(sender->tag)) return startSend(*picture);
    // Its copy for the put could not be made (the data folder's tmp/ cannot be written).
    updateStatus("File read error");
}

void PutController::cancelAction() {
    stopSendWithStatus("Cancelled");
}

void PutController::startSend(const std::string& filePath) {
    ASSERT_MAIN_THREAD();
    const auto folder = NetworkManager::sharedInstance().smartURLForString(urlText->text);
    const auto fileURL =
        folder ? CFURLCreateCopyAppendingPathComponent(*folder, lastPathComponent(filePath), false)
               : std::nullopt;
    if (!fileURL) {
        updateStatus("Invalid URL");
        return;
    }
    fileStream.emplace(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    bufferOffset = bufferLimit = 0;
    networkStream = CFWriteStreamCreateWithFTPURL(*fileURL);
    if (!usernameText->text.empty()) {
        networkStream->setProperty(usernameText->text, kCFStreamPropertyFTPUserName);
        networkStream->setProperty(passwordText->text, kCFStreamPropertyFTPPassword);
    }
    networkStream->setDelegate(weakAs<PutController>());
    networkStream->scheduleInRunLoop(RunLoop::main());
    networkStream->open();
    sendDidStart();
}

void PutController::sendDidStart() {
    updateStatus("Sending");
    cancelButton->enabled = true;
    activityIndicator->startAnimating();
    NetworkManager::sharedInstance().didStartNetworkOperation();
}

void PutController::stream(FTPStream&, NSStreamEvent eventCode) {
    ASSERT_MAIN_THREAD();
    switch (eventCode) {
    case NSStreamEvent::openCompleted:
        updateStatus("Opened connection");
        break;
    case NSStreamEvent::hasSpaceAvailable:
        updateStatus("Sending");
        sendMore();
        break;
    case NSStreamEvent::errorOccurred:
        stopSendWithStatus("Stream open error");
        break;
    case NSStreamEvent::hasBytesAvailable:
    case NSStreamEvent::endEncountered:
        break;
    }
}

void PutController::sendMore() {
    if (bufferOffset == bufferLimit) {
        const long count = fileStream && fileStream->isOpen()
                               ? readSome(fileStream->get(), buffer.data(), buffer.size())
                               : -1;
        if (count == 0) {
            stopSendWithStatus(std::nullopt);
            return;
        }
        if (count < 0) {
            stopSendWithStatus("File read error");
            return;
        }
        bufferOffset = 0;
        bufferLimit = static_cast<std::uint64_t>(count);
    }
    if (bufferOffset == bufferLimit) return;
    const long written = networkStream->write(buffer.data() + bufferOffset, bufferLimit - bufferOffset);
    if (written < 0) {
        stopSendWithStatus("Network write error");
        return;
    }
    bufferOffset += static_cast<std::uint64_t>(written);
}

void PutController::stopSendWithStatus(const std::optional<std::string>& statusText) {
    std::optional<std::string> finalStatus = statusText;
    if (networkStream) {
        networkStream->removeFromRunLoop(RunLoop::main());
        networkStream->setDelegate({});
        // Only a put that read its whole file ends the file on the server; any other stop gives it up,
        // so a broken-off picture never stands there as a whole one.
        if (finalStatus) {
            networkStream->abort();
        } else {
            networkStream->close();
        }
        // Closing waits for the server's word on the file; a refusal there is a failed put.
        if (!finalStatus && networkStream->streamError()) finalStatus = "Network write error";
        networkStream.reset();
    }
    fileStream.reset();
    sendDidStopWithStatus(finalStatus);
}

void PutController::sendDidStopWithStatus(const std::optional<std::string>& statusText) {
    updateStatus(statusText.value_or("Put succeeded"));
    cancelButton->enabled = false;
    activityIndicator->stopAnimating();
    NetworkManager::sharedInstance().didStopNetworkOperation();
}
