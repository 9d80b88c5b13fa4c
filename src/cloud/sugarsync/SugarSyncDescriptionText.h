#pragma once

#include "platform/foundation/URL.h"

#include <optional>
#include <string>

// How the models' description texts show a value: a text as it stands, a URL as its absolute text, none as
// "(null)", a truth value as "YES" or "NO".
std::string describedValue(const std::optional<std::string>& text);
std::string describedValue(const std::optional<URL>& url);
std::string yesOrNo(bool value);
