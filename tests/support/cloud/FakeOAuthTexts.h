#pragma once

#include <cstddef>
#include <httplib.h>
#include <string>

// Texts the fake sign-in services share: random codes and tokens, PKCE challenges, form fields.

// bytes random bytes as lower-case hexadecimal digits.
std::string fakeRandomText(std::size_t bytes);
// base64url without padding.
std::string fakeBase64URL(const unsigned char* bytes, std::size_t length);
// The S256 code challenge of a verifier.
std::string fakeChallengeOf(const std::string& verifier);
// The fields of an application/x-www-form-urlencoded body.
httplib::Params fakeFormFields(const std::string& body);
// The first value of that name, or "".
std::string fakeField(const httplib::Params& fields, const std::string& name);
