#pragma once

#include "platform/foundation/Result.h"

#include <optional>
#include <string>

// How a request to the service failed. The kinds follow the service's status codes: 400 bad input, 401
// authorization (the access token is refused), 403 access, 409 an error of the route itself, 429 rate
// limit, 500 internal server error, any other status an HTTP error; a request that got no usable answer
// (refused connection, cut answer, an answer that cannot be read) is a client error.
struct DBRequestError {
    enum class Kind { route, badInput, authorization, access, rateLimit, internalServerError, http, client };

    Kind kind = Kind::client;
    // The answer's status; 0 when none came.
    int statusCode = 0;
    // What went wrong, fit for a screen: the service's error summary ("path/not_found/.."), the text of a
    // plain-text answer, or the transfer's failure. Never holds a token.
    std::string text;
    // For a route error about a path ("path", "path_lookup", "from_lookup", "to"): its kind, such as
    // "not_found", "malformed_path" or "conflict".
    std::optional<std::string> pathError;

    static DBRequestError fromAnswer(int statusCode, const std::string& body);
    static DBRequestError fromTransfer(const Error& error);
    static DBRequestError malformedAnswer(const std::string& what);
};
