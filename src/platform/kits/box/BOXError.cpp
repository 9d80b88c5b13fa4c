#include "platform/kits/box/BOXError.h"

#include "platform/foundation/StoredObject.h"

BOXError BOXError::fromAnswer(int statusCode, const std::string& body) {
    const auto value = parseStoredObject(body);
    std::string message = "HTTP " + std::to_string(statusCode);
    if (value && value->contains("message") && (*value)["message"].is_string())
        message = (*value)["message"].get<std::string>() + " (" + message + ")";
    return BOXError{BOXError::kitDomain, statusCode, message};
}
