#include "platform/kits/drive/DriveErrorAnswer.h"

#include "platform/foundation/StoredObject.h"

Error errorFromDriveAnswer(int statusCode, const std::string& body) {
    if (const auto answer = parseStoredObject(body)) {
        const auto error = answer->find("error");
        if (error != answer->end() && error->is_object()) {
            const auto message = error->find("message");
            if (message != error->end() && message->is_string() &&
                !message->get_ref<const std::string&>().empty())
                return Error{message->get<std::string>(), statusCode};
        }
    }
    return Error{"The Drive service answered HTTP " + std::to_string(statusCode), statusCode};
}
