#include "platform/foundation/PercentEncoding.h"

#include <algorithm>

namespace {

bool isUnreserved(unsigned char character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           (character >= '0' && character <= '9') || character == '-' || character == '.' ||
           character == '_' || character == '~';
}

int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
}

} // namespace

std::string percentEncoded(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (isUnreserved(byte)) {
            escaped.push_back(character);
        } else {
            escaped.push_back('%');
            escaped.push_back(digits[byte >> 4]);
            escaped.push_back(digits[byte & 0x0F]);
        }
    }
    return escaped;
}

std::optional<std::string> percentDecoded(std::string_view text, PlusSign plusSign) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (character == '%') {
            if (index + 2 >= text.size()) return std::nullopt;
            const int high = hexValue(text[index + 1]);
            const int low = hexValue(text[index + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            decoded.push_back(static_cast<char>(high * 16 + low));
            index += 2;
        } else if (character == '+' && plusSign == PlusSign::space) {
            decoded.push_back(' ');
        } else {
            decoded.push_back(character);
        }
    }
    return decoded;
}

std::vector<URLQueryItem> queryItemsFromQuery(std::string_view query) {
    std::vector<URLQueryItem> items;
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view piece = query.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        const std::size_t equals = piece.find('=');
        auto name = percentDecoded(piece.substr(0, equals), PlusSign::space);
        if (!name) continue;
        if (equals == std::string_view::npos) {
            items.push_back({*name, std::nullopt});
            continue;
        }
        auto value = percentDecoded(piece.substr(equals + 1), PlusSign::space);
        if (!value) continue;
        items.push_back({*name, *value});
    }
    return items;
}

std::string queryFromItems(const std::vector<URLQueryItem>& items) {
    std::string query;
    for (const auto& item : items) {
        if (!query.empty()) query.push_back('&');
        query += percentEncoded(item.name);
        if (item.value) query += "=" + percentEncoded(*item.value);
    }
    return query;
}
