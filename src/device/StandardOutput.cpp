#include "device/StandardOutput.h"

#include "platform/foundation/Shared.h"
#include "platform/foundation/SharedOutput.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <streambuf>
#include <string_view>
#include <unistd.h>

namespace {

class DescriptorBuffer : public std::streambuf {
  public:
    explicit DescriptorBuffer(int descriptor)
        : descriptor_(descriptor), lineBuffered_(::isatty(descriptor) == 1) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    // The errno of the first write that failed; 0 while all went through.
    int failure() const { return failure_; }
    // The bytes dropped as the device ended, the output taking nothing more.
    std::size_t dropped() const { return dropped_; }

  protected:
    int_type overflow(int_type symbol) override {
        if (!writeBuffered()) return traits_type::eof();
        if (traits_type::eq_int_type(symbol, traits_type::eof())) return traits_type::not_eof(symbol);
        *pptr() = traits_type::to_char_type(symbol);
        pbump(1);
        if (lineBuffered_ && symbol == '\n' && !writeBuffered()) return traits_type::eof();
        return symbol;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (failure_ != 0) return 0;
        const auto size = static_cast<std::size_t>(count);
        if (size <= static_cast<std::size_t>(epptr() - pptr())) {
            std::memcpy(pptr(), text, size);
            pbump(static_cast<int>(count));
        } else if (!writeBuffered() || !writeAll(text, size)) {
            return 0;
        }
        if (lineBuffered_ && std::memchr(text, '\n', size) && !writeBuffered()) return 0;
        return count;
    }

    int sync() override { return writeBuffered() ? 0 : -1; }

  private:
    bool writeBuffered() {
        const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return written;
    }

    bool writeAll(const char* data, std::size_t size) {
        if (failure_ != 0) return false;
        const auto written = SharedOutput::write(descriptor_, std::string_view(data, size));
        failure_ = written.error;
        // Text dropped as the device ends is no failure of the stream: what comes after it is dropped too.
        dropped_ += written.dropped;
        return failure_ == 0;
    }

    int descriptor_;
    bool lineBuffered_;
    int failure_ = 0;
    std::size_t dropped_ = 0;
    std::array<char, 8192> buffer_{};
};

DescriptorBuffer& standardOutputBuffer() {
    static Shared<DescriptorBuffer> buffer(STDOUT_FILENO);
    return *buffer;
}

} // namespace

std::ostream& standardOutput() {
    static Shared<std::ostream> stream(&standardOutputBuffer());
    return *stream;
}

std::optional<std::string> standardOutputFailure() {
    standardOutput().flush();
    const int failure = standardOutputBuffer().failure();
    if (failure == EPIPE) return std::nullopt;
    if (failure != 0) return std::string("cannot write to standard output: ") + std::strerror(failure);
    if (const std::size_t dropped = standardOutputBuffer().dropped(); dropped > 0)
        return "standard output took nothing more as the device ended: " + std::to_string(dropped) +
               " bytes were not written";
    return std::nullopt;
}

void tellOnStandardError(std::string_view text) {
    (void)SharedOutput::write(STDERR_FILENO, text);
}
