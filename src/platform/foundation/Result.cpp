#include "platform/foundation/Result.h"

#include <cstring>

Error errorFromErrno(const std::string& action, int errnoValue) {
    return Error{action + ": " + std::strerror(errnoValue), errnoValue};
}
