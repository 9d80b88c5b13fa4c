#include "platform/security/PasswordHash.h"

#include "platform/foundation/Base64.h"

#include <charconv>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <vector>

namespace {
const std::string scheme = "pbkdf2-sha256";
// A record read back may ask for more, never for less than this or more than a hundred times it.
constexpr int iterations = 100'000;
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
} // namespace

std::optional<std::string> PasswordHash::makeRecord(const std::string& secret) {
    Data salt(saltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return std::nullopt;
    auto hash = derive(secret, salt, iterations);
    if (!hash) return std::nullopt;
    return scheme + "$" + std::to_string(iterations) + "$" + base64Encode(salt) + "$" + base64Encode(*hash);
}

bool PasswordHash::matches(const std::string& secret, const std::string& record) {
    const auto parts = fields(record);
    if (parts.size() != 4 || parts[0] != scheme) return false;
    int rounds = 0;
    const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), rounds);
    if (error != std::errc() || end != parts[1].data() + parts[1].size()) return false;
    if (rounds < iterations || rounds > 100 * iterations) return false;
    const auto salt = base64Decode(parts[2]);
    const auto stored = base64Decode(parts[3]);
    if (!salt || salt->empty() || !stored || stored->size() != hashBytes) return false;
    const auto hash = derive(secret, *salt, rounds);
    return hash && CRYPTO_memcmp(hash->data(), stored->data(), hashBytes) == 0;
}
