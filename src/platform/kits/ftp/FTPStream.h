#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ftp/FTPAddress.h"
#include "platform/kits/ftp/FTPCredentials.h"
#include "platform/kits/ftp/FTPTransfer.h"
#include "platform/kits/ftp/NSStreamDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

enum class NSStreamStatus { notOpen, opening, open, atEnd, closed, error };

// The stream properties of an FTP login.
enum class CFStreamPropertyKey { ftpUserName, ftpPassword };
inline constexpr CFStreamPropertyKey kCFStreamPropertyFTPUserName = CFStreamPropertyKey::ftpUserName;
inline constexpr CFStreamPropertyKey kCFStreamPropertyFTPPassword = CFStreamPropertyKey::ftpPassword;

// What the FTP read and write streams (CFReadStream.h, CFWriteStream.h) have in common: properties,
// the delegate, scheduling, open and close, and the delivery of events.
//
// Protocol, all on the main thread: set the properties (the user name and password; an empty user name
// logs in anonymously), set the delegate, schedule in the main run loop, open; then act on the events;
// close when done (closing or dropping the stream ends its transfer). Events come one at a time as tasks
// of the run loop, only while the stream is open, scheduled and has a delegate, so a delegate may close
// or drop the stream inside its handler and hears nothing more. openCompleted comes first (when the
// server has accepted the request), errorOccurred at most once and last. A URL that is not a usable FTP
// URL gives a stream whose open ends in errorOccurred.
//
// Threads: the transfer runs on a worker thread of its own behind a buffer of at most
// FTPTransfer::bufferLimit bytes; nothing of the stream is touched off the main thread.
class FTPStream : public std::enable_shared_from_this<FTPStream> {
  public:
    virtual ~FTPStream();
    FTPStream(const FTPStream&) = delete;
    FTPStream& operator=(const FTPStream&) = delete;

    // Held weakly; with no delegate the events wait.
    void setDelegate(std::weak_ptr<NSStreamDelegate> delegate);
    // Before open only; false otherwise.
    bool setProperty(const std::string& value, CFStreamPropertyKey key);
    void scheduleInRunLoop(RunLoop& runLoop);
    void removeFromRunLoop(RunLoop& runLoop);
    void open();
    void close();

    NSStreamStatus streamStatus() const { return status_; }
    // Why the stream failed, for a console line; nothing while it has not.
    std::optional<Error> streamError() const;

  protected:
    explicit FTPStream(Result<FTPAddress> address);

    // The libcurl request of the stream, which way its bytes go and the work around it.
    struct Request {
        std::unique_ptr<CurlEasy> request;
        FTPTransferDirection direction = FTPTransferDirection::none;
        FTPTransfer::Around around;
    };
    virtual Result<Request> makeRequest(const FTPAddress& address, const FTPCredentials& credentials) = 0;
    // The next event of the stream's own kind that is due, once open was delivered and while no error is.
    virtual std::optional<NSStreamEvent> nextEvent(const FTPTransfer::Snapshot& snapshot) = 0;

    // Asks for a look at the events due; any thread.
    void requestDelivery();
    // The running transfer; none before open or when open failed.
    FTPTransfer* transfer() const { return transfer_.get(); }
    // Closes the stream with its transfer broken off wherever it stands (a file being stored is not
    // ended as a whole file).
    void closeBreakingOff();
    NSStreamStatus status_ = NSStreamStatus::notOpen;

  private:
    struct Signal;
    static void postDelivery(const std::shared_ptr<Signal>& signal);
    void deliverEvents();
    std::optional<NSStreamEvent> dueEvent();

    Result<FTPAddress> address_;
    FTPCredentials credentials_;
    std::weak_ptr<NSStreamDelegate> delegate_;
    std::shared_ptr<Signal> signal_;
    FTPTransferDirection direction_ = FTPTransferDirection::none;
    std::unique_ptr<FTPTransfer> transfer_;
    std::optional<Error> openFailure_;
    bool openDelivered_ = false;
    bool errorDelivered_ = false;
};
