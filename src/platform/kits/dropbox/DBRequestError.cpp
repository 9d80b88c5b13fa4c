#include "platform/kits/dropbox/DBRequestError.h"

#include "platform/foundation/JSONFields.h"
#include "platform/foundation/StoredObject.h"

namespace {

// A plain-text answer can be long (a whole page from a proxy); a line's worth says what happened.
constexpr std::size_t longestText = 300;

DBRequestError::Kind kindOfStatus(int statusCode) {
    switch (statusCode) {
    case 400:
        return DBRequestError::Kind::badInput;
    case 401:
        return DBRequestError::Kind::authorization;
    case 403:
        return DBRequestError::Kind::access;
    case 409:
        return DBRequestError::Kind::route;
    case 429:
        return DBRequestError::Kind::rateLimit;
    case 500:
        return DBRequestError::Kind::internalServerError;
    default:
        return DBRequestError::Kind::http;
    }
}

std::optional<std::string> pathErrorOf(const nlohmann::json& error) {
    const auto tag = stringField(error, ".tag");
    if (!tag) return std::nullopt;
    for (const char* member : {"path", "path_lookup", "from_lookup", "to"}) {
        if (*tag != member) continue;
        const auto* lookup = objectField(error, member);
        if (!lookup) return std::nullopt;
        if (auto kind = stringField(*lookup, ".tag")) return kind;
        // An upload's path error carries its kind as a reason.
        if (const auto* reason = objectField(*lookup, "reason")) return stringField(*reason, ".tag");
    }
    return std::nullopt;
}

} // namespace

DBRequestError DBRequestError::fromAnswer(int statusCode, const std::string& body) {
    DBRequestError error{kindOfStatus(statusCode), statusCode, "", std::nullopt};
    if (const auto answer = parseStoredObject(body)) {
        error.text = stringField(*answer, "error_summary").value_or("");
        if (const auto* detail = objectField(*answer, "error"); detail && error.kind == Kind::route)
            error.pathError = pathErrorOf(*detail);
    } else {
        error.text = body.substr(0, longestText);
    }
    if (error.text.empty()) error.text = "The service answered HTTP " + std::to_string(statusCode);
    return error;
}

DBRequestError DBRequestError::fromTransfer(const Error& error) {
    return DBRequestError{Kind::client, 0, error.localizedDescription, std::nullopt};
}

DBRequestError DBRequestError::malformedAnswer(const std::string& what) {
    return DBRequestError{Kind::client, 0, "The service's answer cannot be read: " + what, std::nullopt};
}
