#include "platform/net/HTTPAnswerRule.h"

#include "platform/net/URLError.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t locationTextLimit = 200;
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
