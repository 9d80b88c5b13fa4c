#include "device/CommandInput.h"

#include "platform/foundation/TerminationRequest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

CommandInput::Buffer::Buffer(int descriptor, bool owned, std::optional<std::size_t> failsAfter)
    : descriptor_(descriptor), owned_(owned), failsAfter_(failsAfter) {
    setg(block_.data(), block_.data(), block_.data());
}

CommandInput::Buffer::~Buffer() {
    if (owned_ && descriptor_ >= 0) ::close(descriptor_);
}

CommandInput::Buffer::int_type CommandInput::Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (failure_) return traits_type::eof();
    std::size_t wanted = block_.size();
    if (failsAfter_) {
        if (*failsAfter_ == 0) {
            failure_ = Error{std::strerror(EIO), EIO};
            return traits_type::eof();
        }
        wanted = std::min(wanted, *failsAfter_);
    }
    while (true) {
        const ssize_t got = ::read(descriptor_, block_.data(), wanted);
        if (got > 0) {
            if (failsAfter_) *failsAfter_ -= static_cast<std::size_t>(got);
            setg(block_.data(), block_.data(), block_.data() + got);
            return traits_type::to_int_type(*gptr());
        }
        if (got == 0) return traits_type::eof();
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            failure_ = Error{std::strerror(errno), errno};
            return traits_type::eof();
        }
        // Left non-blocking by whoever shares it: wait until it has more, or the device ends.
        pollfd waits[] = {{descriptor_, POLLIN, 0}, {TerminationRequest::descriptor(), POLLIN, 0}};
        while (::poll(waits, 2, -1) < 0 && errno == EINTR) {
        }
        if (waits[0].revents == 0 && TerminationRequest::requested()) return traits_type::eof();
    }
}

CommandInput::CommandInput(int descriptor, bool owned, std::optional<std::size_t> failsAfter)
    : std::istream(nullptr), buffer_(descriptor, owned, failsAfter) {
    rdbuf(&buffer_);
}

bool CommandInput::readFirstBlock() {
    (void)buffer_.sgetc();
    return !buffer_.failure();
}
