#include "platform/foundation/Base64.h"

namespace {
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char symbol) {
    if (symbol >= 'A' && symbol <= 'Z') return symbol - 'A';
    if (symbol >= 'a' && symbol <= 'z') return symbol - 'a' + 26;
    if (symbol >= '0' && symbol <= '9') return symbol - '0' + 52;
    if (symbol == '+') return 62;
    if (symbol == '/') return 63;
    return -1;
}
} // namespace

std::string base64Encode(const Data& data) {
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t index = 0; index < data.size(); index += 3) {
        const std::size_t left = data.size() - index;
        std::uint32_t group = data[index] << 16;
        if (left > 1) group |= data[index + 1] << 8;
        if (left > 2) group |= data[index + 2];
        text.push_back(alphabet[(group >> 18) & 63]);
        text.push_back(alphabet[(group >> 12) & 63]);
        text.push_back(left > 1 ? alphabet[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? alphabet[group & 63] : '=');
    }
    return text;
}

std::optional<Data> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Data data;
    data.reserve(text.size() / 4 * 3);
    for (std::size_t index = 0; index < text.size(); index += 4) {
        std::uint32_t group = 0;
        int padding = 0;
        for (int offset = 0; offset < 4; ++offset) {
            const char symbol = text[index + offset];
            int value = 0;
            if (symbol == '=' && index + 4 == text.size() && offset >= 2) {
                ++padding;
            } else {
                if (padding > 0) return std::nullopt;
                value = valueOf(symbol);
                if (value < 0) return std::nullopt;
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        data.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) data.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) data.push_back(static_cast<std::uint8_t>(group));
    }
    return data;
}
