#include "device/CaptureGateTestHook.h"

#include "platform/foundation/FileDescriptor.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
class GatedCaptureSource final : public AudioCaptureSource {
  public:
    GatedCaptureSource(std::unique_ptr<AudioCaptureSource> source, FileDescriptor gate, FileDescriptor wake)
        : source_(std::move(source)), gate_(std::move(gate)), wake_(std::move(wake)) {}

    Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override {
        if (gate_.isOpen()) waitForTurn();
        return source_->read(frames, maxFrames);
    }

    void stopWaiting() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    }

    void readingResumes() override { source_->readingResumes(); }

  private:
    void waitForTurn() {
        pollfd waits[] = {{wake_.get(), POLLIN, 0}, {gate_.get(), POLLIN, 0}};
        while (::poll(waits, 2, -1) < 0 && errno == EINTR) {
        }
        // A pause or stop goes first: it takes no byte the test counted out for a later read.
        if (waits[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wake_.get(), &count, sizeof count);
            return;
        }
        char byte = 0;
        ssize_t got = 0;
        do {
            got = ::read(gate_.get(), &byte, 1);
        } while (got < 0 && errno == EINTR);
        // Every writer has gone (or the gate failed): the microphone runs freely from now on.
        if (got <= 0) ::close(gate_.release());
    }

    std::unique_ptr<AudioCaptureSource> source_;
    FileDescriptor gate_;
    FileDescriptor wake_;
};

Result<std::unique_ptr<AudioCaptureSource>> gated(std::unique_ptr<AudioCaptureSource> source,
                                                  const std::string& path) {
    // Opened without waiting for a writer: the test holds the FIFO open before the recorder starts.
    FileDescriptor gate(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!gate.isOpen() || ::fcntl(gate.get(), F_SETFL, 0) != 0)
        return Error{"The capture gate " + path + " cannot be opened: " + std::strerror(errno), errno};
    FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.isOpen())
        return Error{std::string("The capture gate has no wake: ") + std::strerror(errno), errno};
    return std::unique_ptr<AudioCaptureSource>(
        new GatedCaptureSource(std::move(source), std::move(gate), std::move(wake)));
}
} // namespace

AudioCaptureSourceFactory gatedForTestIfAsked(AudioCaptureSourceFactory factory) {
    const char* path = std::getenv("QUORVANE_TEST_CAPTURE_GATE");
    if (!path || !*path) return factory;
    return [factory = std::move(factory),
            path = std::string(path)](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        auto source = factory(sampleRate);
        if (!source) return source.error();
        return gated(std::move(*source), path);
    };
}
