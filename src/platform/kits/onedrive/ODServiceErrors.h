#pragma once

#include "platform/foundation/Result.h"
#include "platform/kits/onedrive/ODError.h"

#include <string>
#include <string_view>

// The error of an answer whose status is not a success: 401 is an authentication error, other 4xx a client
// error, the rest a service error; the text is the service's own message ({"error": {"code", "message"}})
// when the body carries one, else "HTTP <status>".
ODError odErrorFromAnswer(int statusCode, std::string_view body);
// An exchange that got no answer.
ODError odErrorFromTransfer(const Error& error);
// A success answer the kit cannot read.
ODError odMalformedAnswer(const std::string& what);
