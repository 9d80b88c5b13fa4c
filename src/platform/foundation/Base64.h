#pragma once

#include "platform/foundation/Data.h"

#include <optional>
#include <string>
#include <string_view>

std::string base64Encode(const Data& data);
// None when the text holds a character outside the alphabet or is cut short.
std::optional<Data> base64Decode(std::string_view text);
