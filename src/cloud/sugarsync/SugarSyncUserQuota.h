#pragma once

#include <cstdint>

// The user's storage limit and use, in bytes.
struct SugarSyncUserQuota {
    std::int64_t limit = 0;
    std::int64_t usage = 0;

    static SugarSyncUserQuota initWithLimit(std::int64_t limit, std::int64_t usage) { return {limit, usage}; }
};
