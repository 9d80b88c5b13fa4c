#include "cloud/sugarsync/SSErrorUtil.h"

SugarSyncError SSErrorUtil::errorWithDomain(const std::string& domain, std::int64_t code,
                                            const std::optional<std::string>& description) {
    return errorWithDomain(domain, code, description, std::nullopt);
}

SugarSyncError SSErrorUtil::errorWithDomain(const std::string& domain, std::int64_t code,
                                            const std::optional<std::string>& description,
                                            const std::optional<std::string>& reason) {
    return SugarSyncError{domain, code, description, reason};
}

SugarSyncError SSErrorUtil::errorWithTransportError(const Error& error) {
    return errorWithDomain("NSURLErrorDomain", error.code, error.localizedDescription);
}
