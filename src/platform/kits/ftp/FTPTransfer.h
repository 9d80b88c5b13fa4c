#pragma once

#include "platform/foundation/Result.h"
#include "platform/kits/ftp/ByteQueue.h"
#include "platform/net/CurlEasy.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// What a transfer moves: bytes from the server (a file, or a listing), bytes to the server (a file), or
// nothing (commands only, such as making a folder). A listing's bytes are taken as the server sent them:
// libcurl lists in ASCII mode and would turn every "\r" into a line end, splitting a name that holds one.
enum class FTPTransferDirection { fromServer, listingFromServer, toServer, none };

// One libcurl request run on a worker thread of its own, with a bounded buffer between the worker and
// its owner: the worker stops taking bytes from the server while the buffer holds bufferLimit bytes or
// more, and waits for the owner's bytes when the buffer is empty.
//
// Protocol (the owner's calls from one thread): start once; then take (fromServer) or give and
// finishGiving (toServer); cancel or destroy at any time. The changed callback runs on the worker
// thread, without the lock held, whenever the state may have moved on (opened, bytes moved, ended); it
// must not call back into the transfer.
class FTPTransfer {
  public:
    static constexpr std::size_t bufferLimit = 256 * 1024;

    enum class Phase {
        connecting, // no data connection yet
        open,       // bytes are moving (for a command-only request: never seen)
        succeeded,  // the server confirmed the end
        failed,     // the request failed or was cancelled
    };
    struct Snapshot {
        Phase phase = Phase::connecting;
        std::size_t bufferedBytes = 0;
    };

    // The owner's work on the worker thread around the request: before it (an error fails the transfer
    // unsent), and after it, before its end is told, with whether it succeeded (an error fails it).
    struct Around {
        std::function<std::optional<Error>(CurlEasy& request)> before;
        std::function<std::optional<Error>(bool succeeded)> after;
    };

    FTPTransfer(std::unique_ptr<CurlEasy> request, FTPTransferDirection direction,
                std::function<void()> changed, Around around = {});
    ~FTPTransfer(); // cancels and waits for the worker
    FTPTransfer(const FTPTransfer&) = delete;
    FTPTransfer& operator=(const FTPTransfer&) = delete;

    // Once the process is asked to end (TerminationRequest), fails the transfer at once, with no worker.
    void start();
    Snapshot snapshot() const;
    std::optional<Error> error() const;

    // fromServer: waits until bytes are buffered or the transfer has ended; returns how many were
    // moved (at most maximum), 0 at a successful end, -1 after a failure.
    long take(std::uint8_t* into, std::size_t maximum);
    // toServer: waits until the buffer has room; returns how many bytes it took (at least 1), -1 after a
    // failure or once finishGiving was called.
    long give(const std::uint8_t* bytes, std::size_t count);
    // toServer: no more bytes; the server is told the file ends once the buffer is sent.
    void finishGiving();

    // Waits until the transfer has ended, at most the given seconds; true when it has.
    bool waitForEnd(double seconds);
    // Ends the transfer at once (as failed, unless it has ended already) and waits for the worker.
    void cancel();

  private:
    void run();
    void finish(CURLcode code, std::optional<Error> failure = std::nullopt);
    // Lets a paused transfer go on; called with the lock held.
    void resumeIfPaused();
    std::size_t receive(const char* bytes, std::size_t count);
    std::size_t send(char* into, std::size_t maximum);
    // Keeps bytes in the buffer (with the lock held); false once cancelled.
    bool keep(const char* bytes, std::size_t count);
    static std::size_t receiveThunk(char* bytes, std::size_t size, std::size_t count, void* transfer);
    // A listing: the bytes as they came off the data connection, before libcurl's line-end conversion;
    // what the write callback is then given is only counted, or paused.
    static int receiveAsSentThunk(CURL*, curl_infotype type, char* bytes, std::size_t count, void* transfer);
    static std::size_t pauseWhenFullThunk(char* bytes, std::size_t size, std::size_t count, void* transfer);
    static std::size_t sendThunk(char* into, std::size_t size, std::size_t count, void* transfer);

    std::unique_ptr<CurlEasy> request_;
    const FTPTransferDirection direction_;
    CURLM* multi_;
    const std::function<void()> changed_;
    const Around around_;

    mutable std::mutex mutex_;
    std::condition_variable moved_;
    ByteQueue buffer_;
    Phase phase_ = Phase::connecting;
    std::optional<Error> error_;
    bool givingFinished_ = false;
    bool cancelled_ = false;
    bool paused_ = false;
    bool resumeRequested_ = false;
    // The worker runs detached and says here when it is done with the transfer: an owner that is never
    // destroyed (a screen still shown when the process ends) leaves no ended thread unjoined behind it.
    struct WorkerEnd;
    std::shared_ptr<WorkerEnd> workerEnd_;
};
