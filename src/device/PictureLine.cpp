#include "device/PictureLine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// A pixel counts as drawn from this coverage up (of 255), so faint antialiased edges do not.
constexpr std::uint8_t inked = 64;
constexpr std::array<const char*, 8> blocks = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
} // namespace

int pictureColumns(double widthInPoints) {
    return std::clamp(static_cast<int>(std::lround(widthInPoints / 8)), 1, 60);
}

std::string pictureLine(int width, int height, int columns,
                        const std::function<std::uint8_t(int x, int y)>& coverage) {
    if (width <= 0 || height <= 0 || columns <= 0) return "";
    std::string line;
    for (int column = 0; column < columns; ++column) {
        const int left = column * width / columns;
        const int right = std::max(left + 1, (column + 1) * width / columns);
        int top = height;
        int bottom = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = left; x < std::min(right, width); ++x) {
                if (coverage(x, y) < inked) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (bottom < 0) {
            line += ' ';
            continue;
        }
        const double share = static_cast<double>(bottom - top + 1) / height;
        const auto level = std::clamp(static_cast<int>(std::ceil(share * 8)) - 1, 0, 7);
        line += blocks[static_cast<std::size_t>(level)];
    }
    return line;
}
