#include "platform/kits/onedrive/ODServiceErrors.h"

#include "platform/foundation/StoredObject.h"

ODError odErrorFromAnswer(int statusCode, std::string_view body) {
    ODError error;
    error.statusCode = statusCode;
    error.kind = statusCode == 401                       ? ODErrorKind::authentication
                 : statusCode >= 400 && statusCode < 500 ? ODErrorKind::clientError
                                                         : ODErrorKind::serviceError;
    error.localizedDescription = "HTTP " + std::to_string(statusCode);
    const auto answer = parseStoredObject(body);
    if (!answer) return error;
    const auto found = answer->find("error");
    if (found == answer->end() || !found->is_object()) return error;
    if (auto code = found->find("code"); code != found->end() && code->is_string())
        error.serviceCode = code->get<std::string>();
    if (auto message = found->find("message");
        message != found->end() && message->is_string() && !message->get_ref<const std::string&>().empty()) {
        error.localizedDescription = message->get<std::string>();
    } else if (!error.serviceCode.empty()) {
        error.localizedDescription = error.serviceCode;
    }
    return error;
}

ODError odErrorFromTransfer(const Error& error) {
    return ODError{ODErrorKind::transferFailed, error.localizedDescription, 0, ""};
}

ODError odMalformedAnswer(const std::string& what) {
    return ODError{ODErrorKind::serviceError, "OneDrive answered in a way that cannot be read: " + what, 0,
                   ""};
}
