#pragma once

#include <optional>
#include <string>

// A secret kept for checking only: a salted PBKDF2-HMAC-SHA256 hash, written as one line of text,
// "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in Base64), so the secret itself is never stored.
// Safe from any thread; each call takes tens of milliseconds on purpose.
class PasswordHash {
  public:
    // A new record with a fresh random salt; none when no random salt can be had.
    static std::optional<std::string> makeRecord(const std::string& secret);
    // Whether the text is a record this class reads: its scheme, a number of rounds within the bound
    // (so no check takes long), a salt and a hash of the right length.
    static bool isRecord(const std::string& record);
    // Whether the secret is the one the record was made from; the comparison takes the same time
    // wherever the hashes differ. A record that does not parse matches nothing.
    static bool matches(const std::string& secret, const std::string& record);
};
