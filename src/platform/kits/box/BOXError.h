#pragma once

#include <string>

// The kit's error codes. An answer of the service that is not a success carries its HTTP status as code.
namespace BOXErrorCode {
// No answer: the network, a time-out.
constexpr int noAnswer = 1;
// A success answer the kit cannot read (not JSON, members of the wrong type, ids that are not ids).
constexpr int malformedAnswer = 2;
// A local file could not be read or written, or the download's name is taken.
constexpr int localFile = 3;
// The request was cancelled by its owner.
constexpr int requestCancelled = 4;
// No usable sign-in: no token, a refused grant, no token supplier for an app user.
constexpr int notAuthenticated = 5;
// A value that cannot go into a request (an id that is not digits, a name that is not UTF-8).
constexpr int invalidArgument = 6;
// The person cancelled the sign-in sheet or refused access.
constexpr int userCancelled = 998;
} // namespace BOXErrorCode

// A failed kit operation. Value type; the description never holds a token or an address's query.
struct BOXError {
    static constexpr const char* kitDomain = "com.box.contentsdk";

    std::string domain = kitDomain;
    int code = BOXErrorCode::noAnswer;
    std::string localizedDescription;

    bool isUserCancellation() const { return domain == kitDomain && code == BOXErrorCode::userCancelled; }

    // The error of an answer that is not a success: the service's message with the status, else the status.
    static BOXError fromAnswer(int statusCode, const std::string& body);
};
