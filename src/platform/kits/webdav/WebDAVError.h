#pragma once

#include "platform/foundation/Result.h"

#include <string>

// The code of a request given up at the server's second authentication challenge: the user name and
// password it was answered with were refused (the URL loading system's "user cancelled authentication").
constexpr int webDAVAuthenticationFailedCode = -1012;

inline Error webDAVAuthenticationFailedError() {
    return Error{"The server did not accept the user name and password", webDAVAuthenticationFailedCode};
}
