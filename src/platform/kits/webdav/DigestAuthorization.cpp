#include "platform/kits/webdav/DigestAuthorization.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <openssl/evp.h>
#include <sstream>
#include <vector>

namespace {

std::string uppercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::toupper(character)); });
    return text;
}

const EVP_MD* hashNamed(const std::string& algorithm) {
    if (algorithm == "MD5") return EVP_md5();
    if (algorithm == "SHA-256") return EVP_sha256();
    if (algorithm == "SHA-512-256") return EVP_sha512_256();
    return nullptr;
}

std::string hexHash(const EVP_MD* hash, const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, hash, nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int index = 0; index < length; ++index) {
        hex.push_back(digits[digest[index] >> 4]);
        hex.push_back(digits[digest[index] & 0x0F]);
    }
    return hex;
}

std::string quoted(const std::string& value) {
    std::string text = "\"";
    for (const char character : value) {
        if (character == '"' || character == '\\') text.push_back('\\');
        text.push_back(character);
    }
    return text + "\"";
}

bool holdsControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char character) { return character < 0x20 || character == 0x7F; });
}

// Whether the comma-separated qop list of the challenge offers "auth".
bool offersAuth(const std::string& qopList) {
    std::istringstream options(qopList);
    std::string option;
    while (std::getline(options, option, ',')) {
        option.erase(0, option.find_first_not_of(" \t"));
        option.erase(option.find_last_not_of(" \t") + 1);
        if (option == "auth") return true;
    }
    return false;
}

} // namespace

std::optional<std::string> digestAuthorization(const HTTPAuthenticationChallenge& challenge,
                                               const DigestAnswerInput& input) {
    const std::string realm = challenge.parameter("realm");
    const std::string nonce = challenge.parameter("nonce");
    const std::string qopList = challenge.parameter("qop");
    std::string algorithm = challenge.parameter("algorithm");
    if (algorithm.empty()) algorithm = "MD5";
    const std::string upperAlgorithm = uppercased(algorithm);
    const bool session = upperAlgorithm.ends_with("-SESS");
    const EVP_MD* hash =
        hashNamed(session ? upperAlgorithm.substr(0, upperAlgorithm.size() - 5) : upperAlgorithm);
    const bool withQop = !qopList.empty();
    // What the answer copies from the challenge goes into a header line: a CR there would end it.
    const bool challengeIsClean =
        std::none_of(challenge.parameters.begin(), challenge.parameters.end(),
                     [](const auto& parameter) { return holdsControlCharacter(parameter.second); });
    if (!hash || nonce.empty() || (withQop && !offersAuth(qopList)) || !challengeIsClean ||
        holdsControlCharacter(input.userName) || holdsControlCharacter(input.uri)) {
        return std::nullopt;
    }
    const auto H = [hash](const std::string& text) { return hexHash(hash, text); };

    char nonceCount[9];
    std::snprintf(nonceCount, sizeof nonceCount, "%08x", input.nonceCount);
    std::string secret = H(input.userName + ":" + realm + ":" + input.password);
    if (session) secret = H(secret + ":" + nonce + ":" + input.clientNonce);
    const std::string request = H(input.method + ":" + input.uri);
    const std::string response =
        withQop ? H(secret + ":" + nonce + ":" + nonceCount + ":" + input.clientNonce + ":auth:" + request)
                : H(secret + ":" + nonce + ":" + request);

    const bool hashedUser = challenge.parameter("userhash") == "true";
    std::string value =
        "Digest username=" + quoted(hashedUser ? H(input.userName + ":" + realm) : input.userName);
    value += ", realm=" + quoted(realm) + ", nonce=" + quoted(nonce) + ", uri=" + quoted(input.uri);
    value += ", algorithm=" + algorithm + ", response=" + quoted(response);
    if (!challenge.parameter("opaque").empty()) value += ", opaque=" + quoted(challenge.parameter("opaque"));
    if (withQop) {
        value += std::string(", qop=auth, nc=") + nonceCount + ", cnonce=" + quoted(input.clientNonce);
    }
    if (hashedUser) value += ", userhash=true";
    return value;
}
