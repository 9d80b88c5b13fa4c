#pragma once

#include <cstdint>

// Size and rotation of an image file, in pixels and degrees.
struct SugarSyncFileImage {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t rotation = 0;

    static SugarSyncFileImage initWithHeight(std::int32_t height, std::int32_t width, std::int32_t rotation) {
        return {height, width, rotation};
    }
};
