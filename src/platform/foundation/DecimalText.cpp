#include "platform/foundation/DecimalText.h"

#include <charconv>
#include <cmath>

namespace {
template <class Number> std::string shortestText(Number value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}
} // namespace

std::string decimalText(double value) {
    return shortestText(value);
}

std::string decimalText(float value) {
    return shortestText(value);
}
