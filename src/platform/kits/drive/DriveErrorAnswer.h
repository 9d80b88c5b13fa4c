#pragma once

#include "platform/foundation/Result.h"

#include <string>

// The error of a Drive answer that is not a success: the service's message ("error": {"message": ...})
// with the status as code, else a text naming the status.
Error errorFromDriveAnswer(int statusCode, const std::string& body);
