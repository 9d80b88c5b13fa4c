#include "platform/kits/ListingLimit.h"

#include "platform/foundation/ProcessWideSetting.h"
#include "platform/foundation/Shared.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <limits>

namespace {

ProcessWideSetting<ListingLimit>& limit() {
    static Shared<ProcessWideSetting<ListingLimit>> limit;
    return *limit;
}

} // namespace

ListingLimit ListingLimit::current() {
    return limit().current();
}

ListingLimit ListingLimit::setCurrent(ListingLimit limit) {
    return ::limit().replace(limit);
}

bool ListingCount::add(std::uint64_t& counted, std::uint64_t added, std::uint64_t maximum, const char* what) {
    if (passed()) return false;
    counted = added > maximum - std::min(counted, maximum) ? maximum + 1 : counted + added;
    if (counted <= maximum) return true;
    passedText_ = std::string(passedTextStart) + ": it went past " + std::to_string(maximum) + " " + what;
    return false;
}

bool ListingCount::addBytes(std::uint64_t bytes) {
    return add(bytes_, bytes, limit_.maximumBytes, "bytes");
}

bool ListingCount::addEntries(std::uint64_t entries) {
    return add(entries_, entries, limit_.maximumEntries, "entries");
}

bool ListingCount::addPage(std::uint64_t bytes, std::uint64_t entries) {
    return add(pages_, 1, limit_.maximumPages, "pages") && addBytes(bytes) && addEntries(entries);
}

Error ListingCount::answerFailure(Error error) {
    if (!hasURLErrorCode(error, URLErrorCode::dataLengthExceedsMaximum)) return error;
    addBytes(answerBytesLeft() + 1);
    return passedError();
}

std::size_t ListingCount::answerBytesLeft() const {
    const std::uint64_t left = limit_.maximumBytes - std::min(bytes_, limit_.maximumBytes);
    return static_cast<std::size_t>(std::min<std::uint64_t>(left, std::numeric_limits<std::size_t>::max()));
}

Error answerFailure(const std::shared_ptr<ListingCount>& listing, const std::optional<Error>& error) {
    Error failure = error.value_or(Error{"No answer", 0});
    return listing ? listing->answerFailure(std::move(failure)) : failure;
}
