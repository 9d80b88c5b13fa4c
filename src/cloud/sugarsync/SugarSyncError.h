#pragma once

#include <cstdint>
#include <optional>
#include <string>

// An error of the SugarSync client, as its completion blocks receive it: a domain ("SugarSyncClientDomain"
// for the service's answers, the transport's own domain for a failed exchange), a code (the HTTP status,
// 699, or the transport's code) and the texts for the user. Value type; made by SSErrorUtil.
struct SugarSyncError {
    std::string domain;
    std::int64_t code = 0;
    std::optional<std::string> localizedDescription;
    std::optional<std::string> localizedFailureReason;

    bool operator==(const SugarSyncError& other) const = default;
};
