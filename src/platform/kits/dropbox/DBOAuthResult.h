#pragma once

#include <string>

// How an authorization with the Dropbox kit ended, as its redirect handler reports it.
struct DBOAuthResult {
    enum class Kind { success, cancel, error };

    Kind kind = Kind::error;
    // For an error: what went wrong, fit for a console line (never a code or a token).
    std::string errorDescription;
    // False when the sign-in was granted but the keychain store could not keep it.
    bool signInSaved = true;
};
