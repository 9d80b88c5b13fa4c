#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"

#include <array>
#include <cstddef>
#include <istream>
#include <optional>
#include <streambuf>

// The device's input (standard input or the script) read with read(2) on its descriptor, so that a read
// that fails is told with its reason instead of passing for the end of the input (or throwing, as a
// std::filebuf does on a folder): it then ends as the end of the input does, and failure() says why. An
// input left non-blocking by another program sharing it (EAGAIN) is waited for, and that wait gives way to
// the ending (TerminationRequest): the input then ends.
//
// Read by one thread at a time (main before the reader starts, then the reader).
class CommandInput : public std::istream {
  public:
    // descriptor is owned (closed with the input) when owned; failsAfter is for a test: the read after that
    // many bytes fails with EIO.
    CommandInput(int descriptor, bool owned, std::optional<std::size_t> failsAfter = std::nullopt);

    // The read that failed, as "its reason"; none while every read went through.
    const std::optional<Error>& failure() const { return buffer_.failure(); }
    // Reads the first block now, before anything is shown: false when that read fails. For a file, whose
    // read never waits on a writer.
    bool readFirstBlock();

  private:
    class Buffer : public std::streambuf {
      public:
        Buffer(int descriptor, bool owned, std::optional<std::size_t> failsAfter);
        ~Buffer() override;
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;

        const std::optional<Error>& failure() const { return failure_; }

      protected:
        int_type underflow() override;

      private:
        int descriptor_;
        bool owned_;
        std::optional<std::size_t> failsAfter_;
        std::optional<Error> failure_;
        std::array<char, 4096> block_{};
    };

    Buffer buffer_;
};
