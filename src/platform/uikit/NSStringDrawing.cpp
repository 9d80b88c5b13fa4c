#include "platform/uikit/NSStringDrawing.h"

#include <algorithm>

namespace {
constexpr double advancePerPoint = 0.6;
constexpr double lineHeightPerPoint = 1.2;
} // namespace

CGSize sizeWithFont(const std::string& text, const UIFont& font) {
    // Characters, not bytes: a UTF-8 continuation byte starts no character.
    const auto characters = std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    });
    return CGSize{static_cast<CGFloat>(characters) * advancePerPoint * font.pointSize,
                  lineHeightPerPoint * font.pointSize};
}
