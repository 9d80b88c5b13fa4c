#pragma once

#include "platform/foundation/Result.h"

#include <string>

// Why a URL load failed: the code of the Error a task or connection ends with. An HTTP status, 404 or 500
// included, is not an error: the exchange ends normally with the server's response.
enum class URLErrorCode {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    httpTooManyRedirects = -1007,
    badServerResponse = -1011,
    // Plain http to anything but this machine.
    appTransportSecurityRequiresSecureConnection = -1022,
    fileDoesNotExist = -1100,
    noPermissionsToReadFile = -1102,
    // A data task's body over its session's limit.
    dataLengthExceedsMaximum = -1103,
    secureConnectionFailed = -1200,
    serverCertificateUntrusted = -1202,
    cannotCreateFile = -3000,
    cannotWriteToFile = -3003,
};

inline Error urlError(URLErrorCode code, std::string description) {
    return Error{std::move(description), static_cast<int>(code)};
}

inline bool hasURLErrorCode(const Error& error, URLErrorCode code) {
    return error.code == static_cast<int>(code);
}
