#include "platform/kits/webdav/WebDAVAuthenticator.h"

#include "platform/foundation/Base64.h"
#include "platform/kits/webdav/DigestAuthorization.h"

#include <openssl/rand.h>
#include <utility>

namespace {

std::string clientNonce() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0F]);
    }
    return hex;
}

} // namespace

WebDAVAuthenticator::WebDAVAuthenticator(std::string userName, std::string password)
    : userName_(std::move(userName)), password_(std::move(password)) {}

std::optional<std::string> WebDAVAuthenticator::authorizationForRequest(const std::string& method,
                                                                        const std::string& uri) {
    if (!answered_) return std::nullopt;
    return answer(*answered_, method, uri);
}

std::optional<std::string>
WebDAVAuthenticator::answerChallenges(const std::vector<HTTPAuthenticationChallenge>& challenges,
                                      const std::string& method, const std::string& uri) {
    for (const char* scheme : {"digest", "basic"}) {
        for (const auto& challenge : challenges) {
            if (challenge.scheme != scheme) continue;
            const std::uint32_t earlierCount = std::exchange(nonceCount_, 0);
            if (auto value = answer(challenge, method, uri)) {
                answered_ = challenge;
                return value;
            }
            nonceCount_ = earlierCount;
        }
    }
    return std::nullopt;
}

std::optional<std::string> WebDAVAuthenticator::answer(const HTTPAuthenticationChallenge& challenge,
                                                       const std::string& method, const std::string& uri) {
    if (challenge.scheme == "basic") {
        return "Basic " + base64Encode(dataFromString(userName_ + ":" + password_));
    }
    const std::string nonce = clientNonce();
    if (nonce.empty()) return std::nullopt;
    return digestAuthorization(challenge, {userName_, password_, method, uri, ++nonceCount_, nonce});
}
