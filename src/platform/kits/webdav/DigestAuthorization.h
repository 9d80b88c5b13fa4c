#pragma once

#include "platform/kits/webdav/HTTPAuthenticationChallenge.h"

#include <cstdint>
#include <optional>
#include <string>

// What a Digest answer is computed from besides the challenge.
struct DigestAnswerInput {
    std::string userName;
    std::string password;
    std::string method;
    // The request target as sent: the escaped path (and query).
    std::string uri;
    // How many times this nonce has been used, this time included (1 for the first answer).
    std::uint32_t nonceCount = 1;
    // A fresh random text of the client's (cnonce).
    std::string clientNonce;
};

// The Authorization value answering an HTTP Digest challenge (RFC 7616; RFC 2069 when the challenge names
// no qop): algorithms MD5, SHA-256 and SHA-512-256, each also as "-sess", with qop "auth" and a hashed
// user name when the challenge asks for one. None when the challenge asks for what is not offered here (an
// unknown algorithm, only "auth-int") or carries no nonce, or when the user name or any of the challenge's
// parameters holds a control character (CR, LF, ...), which a header field cannot carry.
std::optional<std::string> digestAuthorization(const HTTPAuthenticationChallenge& challenge,
                                               const DigestAnswerInput& input);
