#pragma once

#include "cloud/sugarsync/SugarSyncError.h"
#include "platform/foundation/Result.h"

#include <cstdint>
#include <optional>
#include <string>

// Makes the SugarSync client's error objects. An absent description or reason leaves its entry out.
class SSErrorUtil {
  public:
    static SugarSyncError errorWithDomain(const std::string& domain, std::int64_t code,
                                          const std::optional<std::string>& description);
    static SugarSyncError errorWithDomain(const std::string& domain, std::int64_t code,
                                          const std::optional<std::string>& description,
                                          const std::optional<std::string>& reason);

    // A failed exchange's error as the client passes it on: the transport's own domain ("NSURLErrorDomain")
    // and code, its text as the description.
    static SugarSyncError errorWithTransportError(const Error& error);
};
