#include "platform/security/PasswordHash.h"

#include "platform/foundation/Base64.h"

#include <charconv>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string_view>
#include <vector>

namespace {
constexpr std::string_view scheme = "pbkdf2-sha256";
// A record read back may ask for more, never for less than this or more than four times it: a check
// of a record asking for millions would hold the main thread for seconds.
constexpr int iterations = 100'000;
constexpr int mostIterations = 4 * iterations;
constexpr std::size_t saltBytes = 16;
constexpr std::size_t hashBytes = 32;

std::optional<Data> derive(const std::string& secret, const Data& salt, int rounds) {
    Data hash(hashBytes);
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                          static_cast<int>(salt.size()), rounds, EVP_sha256(), static_cast<int>(hash.size()),
                          hash.data()) != 1)
        return std::nullopt;
    return hash;
}

std::vector<std::string> fields(const std::string& record) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = record.find('$', start);
        parts.push_back(record.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

struct ParsedRecord {
    int rounds = 0;
    Data salt;
    Data hash;
};

std::optional<ParsedRecord> parse(const std::string& record) {
    const auto parts = fields(record);
    if (parts.size() != 4 || parts[0] != scheme) return std::nullopt;
    ParsedRecord parsed;
    const auto [end, error] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), parsed.rounds);
    if (error != std::errc() || end != parts[1].data() + parts[1].size()) return std::nullopt;
    if (parsed.rounds < iterations || parsed.rounds > mostIterations) return std::nullopt;
    auto salt = base64Decode(parts[2]);
    auto stored = base64Decode(parts[3]);
    if (!salt || salt->empty() || !stored || stored->size() != hashBytes) return std::nullopt;
    parsed.salt = std::move(*salt);
    parsed.hash = std::move(*stored);
    return parsed;
}
} // namespace

std::optional<std::string> PasswordHash::makeRecord(const std::string& secret) {
    Data salt(saltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return std::nullopt;
    auto hash = derive(secret, salt, iterations);
    if (!hash) return std::nullopt;
    return std::string(scheme) + "$" + std::to_string(iterations) + "$" + base64Encode(salt) + "$" +
           base64Encode(*hash);
}

bool PasswordHash::isRecord(const std::string& record) {
    return parse(record).has_value();
}

bool PasswordHash::matches(const std::string& secret, const std::string& record) {
    const auto parsed = parse(record);
    if (!parsed) return false;
    const auto hash = derive(secret, parsed->salt, parsed->rounds);
    return hash && CRYPTO_memcmp(hash->data(), parsed->hash.data(), hashBytes) == 0;
}
