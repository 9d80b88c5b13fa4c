#include "support/cloud/FakeOAuthTexts.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

std::string fakeRandomText(std::size_t bytes) {
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size()));
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : raw) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

std::string fakeBase64URL(const unsigned char* bytes, std::size_t length) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    for (std::size_t at = 0; at < length; at += 3) {
        const unsigned value = (bytes[at] << 16) | (at + 1 < length ? bytes[at + 1] << 8 : 0) |
                               (at + 2 < length ? bytes[at + 2] : 0);
        text.push_back(alphabet[(value >> 18) & 63]);
        text.push_back(alphabet[(value >> 12) & 63]);
        if (at + 1 < length) text.push_back(alphabet[(value >> 6) & 63]);
        if (at + 2 < length) text.push_back(alphabet[value & 63]);
    }
    return text;
}

std::string fakeChallengeOf(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return fakeBase64URL(digest, sizeof digest);
}

httplib::Params fakeFormFields(const std::string& body) {
    httplib::Params fields;
    httplib::detail::parse_query_text(body, fields);
    return fields;
}

std::string fakeField(const httplib::Params& fields, const std::string& name) {
    const auto found = fields.find(name);
    return found == fields.end() ? "" : found->second;
}
