#include "platform/net/HTTPAnswerRule.h"

#include "platform/foundation/CaseFolding.h"
#include "platform/net/HTTPContentCoding.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t locationTextLimit = 200;
constexpr std::size_t rangeTextLimit = 100;
constexpr int multiStatus = 207;

bool isRedirectStatus(int statusCode) {
    return statusCode >= 300 && statusCode < 400;
}

// The Location as told: without query and fragment, control characters and its tail past a sane length.
std::string toldLocation(const std::string& location) {
    std::string told;
    for (const char character : location.substr(0, location.find_first_of("?#"))) {
        if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f) continue;
        told += character;
    }
    if (told.size() > locationTextLimit) {
        told.resize(locationTextLimit);
        told += "…";
    }
    return told;
}

// A field's value as told: printable ASCII only, cut at a sane length.
std::string toldFieldValue(const std::string& value) {
    std::string told;
    for (const char character : value.substr(0, rangeTextLimit))
        if (character >= 0x20 && character < 0x7f) told += character;
    return value.size() > rangeTextLimit ? told + "…" : told;
}

// A decimal number of digits only, in range; none for anything else (a sign, blanks, an empty text).
std::optional<std::uint64_t> decimalField(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The whole length N of a Content-Range "bytes 0-(N-1)/N" (the unit in any case, blanks after it); none
// for any other range, a "*" total included.
std::optional<std::uint64_t> wholeLengthOfRange(std::string_view range) {
    constexpr std::string_view unit = "bytes";
    if (range.size() <= unit.size() || asciiLowercased(range.substr(0, unit.size())) != unit)
        return std::nullopt;
    range.remove_prefix(unit.size());
    const auto first = range.find_first_not_of(" \t");
    if (first == 0 || first == std::string_view::npos) return std::nullopt;
    range.remove_prefix(first);
    const auto dash = range.find('-');
    const auto slash = range.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return std::nullopt;
    const auto start = decimalField(range.substr(0, dash));
    const auto last = decimalField(range.substr(dash + 1, slash - dash - 1));
    const auto whole = decimalField(range.substr(slash + 1));
    if (!start || !last || !whole || *start != 0 || *whole == 0 || *last != *whole - 1) return std::nullopt;
    return whole;
}

} // namespace

bool isSuccessStatus(int statusCode) {
    return statusCode >= 200 && statusCode < 300;
}

std::string answerStatusText(const HTTPURLResponse& response) {
    const int status = response.statusCode();
    std::string text = "status " + std::to_string(status);
    if (!isRedirectStatus(status)) return text;
    const auto location = response.valueForHTTPHeaderField("Location");
    return text + (location && !location->empty() ? " and points to " + toldLocation(*location)
                                                  : " without saying where to");
}

std::optional<Error> failureOfAnswer(const std::optional<HTTPURLResponse>& response) {
    if (!response) return urlError(URLErrorCode::badServerResponse, "No answer came from the server");
    if (isSuccessStatus(response->statusCode())) return std::nullopt;
    return Error{"The server answered with " + answerStatusText(*response), response->statusCode()};
}

Result<std::uint64_t> wholeLengthOfPartialAnswer(const HTTPURLResponse& response) {
    const auto range = response.valueForHTTPHeaderField("Content-Range");
    if (!range) {
        return urlError(URLErrorCode::badServerResponse,
                        "The server answered a request for the whole file with a part of it (status 206) "
                        "without saying which part");
    }
    const auto whole = wholeLengthOfRange(*range);
    if (!whole) {
        return urlError(URLErrorCode::badServerResponse,
                        "The server answered a request for the whole file with a part of it (status 206, "
                        "Content-Range: " +
                            toldFieldValue(*range) + ")");
    }
    const auto lengthField = response.valueForHTTPHeaderField("Content-Length");
    const auto length = lengthField ? decimalField(*lengthField) : std::nullopt;
    const bool coded = hasContentCoding(response.allHeaderFields());
    if ((lengthField && length != whole) || (coded && !lengthField)) {
        return urlError(URLErrorCode::badServerResponse,
                        "The server's partial answer (status 206, Content-Range: " + toldFieldValue(*range) +
                            ") " +
                            (lengthField ? "has a Content-Length of " + toldFieldValue(*lengthField)
                                         : std::string("is coded without a Content-Length")) +
                            ", not the whole length");
    }
    return *whole;
}

Error partialAnswerOfOtherLength(std::uint64_t received, std::uint64_t whole) {
    return urlError(URLErrorCode::badServerResponse, "The server's partial answer (status 206) held " +
                                                         std::to_string(received) + " bytes of the " +
                                                         std::to_string(whole) + " its Content-Range gives");
}

std::optional<Error> failureOfConfirmingAnswer(const std::optional<HTTPURLResponse>& response,
                                               const std::vector<int>& confirming,
                                               const std::optional<std::vector<int>>& multistatus) {
    if (response &&
        std::find(confirming.begin(), confirming.end(), response->statusCode()) != confirming.end())
        return std::nullopt;
    if (auto failure = failureOfAnswer(response)) return failure;
    const int status = response->statusCode();
    if (status != multiStatus)
        return Error{"The server answered with " + answerStatusText(*response) +
                         ", which does not say it was done",
                     status};
    if (!multistatus)
        return Error{"The server answered with status 207 and a body that could not be read", status};
    if (multistatus->empty())
        return Error{"The server answered with status 207 and no status in its body", status};
    for (const int member : *multistatus)
        if (!isSuccessStatus(member))
            return Error{"The server answered with status 207, holding status " + std::to_string(member),
                         member};
    return std::nullopt;
}
