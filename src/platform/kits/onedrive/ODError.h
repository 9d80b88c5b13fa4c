#pragma once

#include <string>

// Why a OneDrive request failed. The kinds are what the browser's error alert tells apart.
enum class ODErrorKind {
    // The person cancelled the sign-in sheet, or refused the application's access ("access_denied").
    signInCanceled,
    // Any other failure to sign in or to hold a valid token: settings missing, a callback that is not the
    // one expected, a refused grant, a token the service still refuses after one renewal, no client.
    authentication,
    // The service refused the request itself (an HTTP 4xx answer other than 401): a bad name, a tag that
    // no longer matches, an item that is not there.
    clientError,
    // The service failed (5xx) or answered in a way the kit cannot read.
    serviceError,
    // No answer: the network, a time-out, a local file that could not be read or written.
    transferFailed,
};

// A failed request: its kind, a text for the person (never a token or an address's query), and what the
// service said when it answered. Value type.
struct ODError {
    ODErrorKind kind = ODErrorKind::serviceError;
    std::string localizedDescription;
    // The HTTP status of the service's answer; 0 when there was none.
    int statusCode = 0;
    // The service's error code ("itemNotFound", "invalid_grant"); "" when it named none.
    std::string serviceCode;

    bool isAuthenticationError() const {
        return kind == ODErrorKind::signInCanceled || kind == ODErrorKind::authentication;
    }
    bool isSignInCanceled() const { return kind == ODErrorKind::signInCanceled; }
    bool isClientError() const { return kind == ODErrorKind::clientError; }
};
