#pragma once

#include <optional>
#include <string>

// The Box client values of the service configuration (Services.json: BOX_CLIENT_ID, BOX_CLIENT_SECRET,
// BOX_REDIRECT_URI); none while the value is empty. Callers that need text use value_or("").
std::optional<std::string> boxClientID();
std::optional<std::string> boxClientSecret();
std::optional<std::string> boxRedirectURI();
