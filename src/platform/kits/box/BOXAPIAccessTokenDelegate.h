#pragma once

#include "platform/foundation/Data.h"
#include "platform/kits/box/BOXError.h"

#include <functional>
#include <optional>
#include <string>

// Supplies the access tokens of an app-user client: the kit asks when it needs one (at sign-in and when the
// service refuses the one it has), and the supplier answers once, with a token and its expiry date or with
// an error. Called on the main thread.
class BOXAPIAccessTokenDelegate {
  public:
    using TokenCompletion =
        std::function<void(const std::optional<std::string>& accessToken,
                           const std::optional<Date>& expirationDate, const std::optional<BOXError>& error)>;

    virtual ~BOXAPIAccessTokenDelegate() = default;
    virtual void fetchAccessTokenWithCompletion(TokenCompletion completion) = 0;
};
