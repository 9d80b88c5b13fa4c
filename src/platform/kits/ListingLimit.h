#pragma once

#include "platform/foundation/Result.h"
#include "platform/net/URLRequest.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The one cap of every listing, whatever road it comes by (an FTP LIST, a WebDAV PROPFIND, the pages of a
// hosted service): the bytes of its answers, the entries they hold and the pages asked for, counted across
// pages. A listing that passes any of them is ended there and told, never shown cut short as if whole.
// Process-wide; a listing takes the limit when it starts, so a change holds for listings started later.
//
// Threads: current() and setCurrent() from any thread.
struct ListingLimit {
    static constexpr std::uint64_t defaultMaximumBytes = 64 * 1024 * 1024;
    static constexpr std::uint64_t defaultMaximumEntries = 100000;
    static constexpr std::uint64_t defaultMaximumPages = 1000;

    std::uint64_t maximumBytes = defaultMaximumBytes;
    std::uint64_t maximumEntries = defaultMaximumEntries;
    std::uint64_t maximumPages = defaultMaximumPages;

    static ListingLimit current();
    // Returns the limit it replaces (tests lower it and put it back).
    static ListingLimit setCurrent(ListingLimit limit);
};

// One listing counted against the limit taken when it began. Each add says whether the listing is still
// within the cap; once it is not, it stays past it.
class ListingCount {
  public:
    // How the text of a listing past its cap begins.
    static constexpr const char* passedTextStart = "The listing was ended at its limit";

    ListingCount() : limit_(ListingLimit::current()) {}

    bool addBytes(std::uint64_t bytes);
    bool addEntries(std::uint64_t entries);
    // One page (answer) of the listing that arrived whole: its bytes and entries, and the page itself.
    bool addPage(std::uint64_t bytes, std::uint64_t entries);
    bool passed() const { return !passedText_.empty(); }

    // The most the next answer of the listing may hold before the listing passes the cap.
    std::size_t answerBytesLeft() const;
    // Caps the answer of that request (a page still to come) at the bytes the listing has left.
    void limitAnswer(URLRequest& request) const { request.maximumAnswerBytes = answerBytesLeft(); }
    // The failure of a page asked for with limitAnswer: one ended at that cap puts the listing past its
    // cap and is told as that; any other stays as it is.
    Error answerFailure(Error error);

    // What the person is told once the listing is past the cap.
    const std::string& passedText() const { return passedText_; }
    Error passedError() const { return Error{passedText_, 0}; }

  private:
    bool add(std::uint64_t& counted, std::uint64_t added, std::uint64_t maximum, const char* what);

    ListingLimit limit_;
    std::uint64_t bytes_ = 0;
    std::uint64_t entries_ = 0;
    std::uint64_t pages_ = 0;
    std::string passedText_;
};

// Why an exchange that may be a listing's page (listing: its count, else none) brought no answer: the
// transfer's error ("No answer" when none was given), told as the listing past its cap when the page was
// ended at the bytes it had left.
Error answerFailure(const std::shared_ptr<ListingCount>& listing, const std::optional<Error>& error);
