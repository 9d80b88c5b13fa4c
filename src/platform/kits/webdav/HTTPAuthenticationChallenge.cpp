#include "platform/kits/webdav/HTTPAuthenticationChallenge.h"
#include "platform/foundation/CaseFolding.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace {

bool isTokenCharacter(char character) {
    const auto byte = static_cast<unsigned char>(character);
    return std::isalnum(byte) || (byte != 0 && std::strchr("!#$%&'*+-.^_`|~", byte) != nullptr);
}

// Reads one field value from left to right; every step moves forward, so reading ends.
class ChallengeReader {
  public:
    explicit ChallengeReader(std::string_view text) : text_(text) {}

    void readInto(std::vector<HTTPAuthenticationChallenge>& challenges) {
        while (true) {
            skip(" \t,");
            if (atEnd()) return;
            const std::string name = token();
            if (name.empty()) {
                skipToComma();
                continue;
            }
            skip(" \t");
            if (peek() == '=' && !challenges.empty() && startsParameterValue()) {
                readParameterValue(name, challenges.back());
                continue;
            }
            challenges.push_back({asciiLowercased(name), {}});
            readFirstParameter(challenges.back());
        }
    }

  private:
    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    void skip(const char* characters) {
        while (!atEnd() && std::strchr(characters, text_[position_]) != nullptr)
            ++position_;
    }
    void skipToComma() {
        while (!atEnd() && text_[position_] != ',')
            ++position_;
    }
    std::string token() {
        const auto start = position_;
        while (!atEnd() && isTokenCharacter(text_[position_]))
            ++position_;
        return std::string(text_.substr(start, position_ - start));
    }

    // At "=": true when a value follows, false for the "=" padding that ends a token68.
    bool startsParameterValue() const {
        auto next = position_;
        while (next < text_.size() && text_[next] == '=')
            ++next;
        while (next < text_.size() && (text_[next] == ' ' || text_[next] == '\t'))
            ++next;
        return next - position_ == 1 || (next < text_.size() && text_[next] != ',');
    }

    // After "name": "=" and a quoted string or a token.
    void readParameterValue(const std::string& name, HTTPAuthenticationChallenge& challenge) {
        ++position_; // "="
        skip(" \t");
        std::string value = peek() == '"' ? quotedString() : token();
        challenge.parameters[asciiLowercased(name)] = std::move(value);
        skipToComma();
    }

    // After a scheme: nothing, a first parameter, or a token68.
    void readFirstParameter(HTTPAuthenticationChallenge& challenge) {
        if (peek() == ',' || atEnd()) return;
        const std::string name = token();
        skip(" \t");
        if (!name.empty() && peek() == '=' && startsParameterValue()) {
            readParameterValue(name, challenge);
            return;
        }
        skipToComma(); // a token68 or something unreadable
    }

    std::string quotedString() {
        ++position_; // the opening quote
        std::string value;
        while (!atEnd() && text_[position_] != '"') {
            if (text_[position_] == '\\' && position_ + 1 < text_.size()) ++position_;
            value.push_back(text_[position_++]);
        }
        if (!atEnd()) ++position_; // the closing quote
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace

std::string HTTPAuthenticationChallenge::parameter(const std::string& name) const {
    const auto found = parameters.find(name);
    return found == parameters.end() ? "" : found->second;
}

std::vector<HTTPAuthenticationChallenge>
HTTPAuthenticationChallenge::challengesFromFields(const std::vector<std::string>& values) {
    std::vector<HTTPAuthenticationChallenge> challenges;
    for (const std::string& value : values)
        ChallengeReader(value).readInto(challenges);
    return challenges;
}
