#pragma once

#include "platform/foundation/URL.h"

#include <optional>
#include <string_view>

// A URL the service handed out (an element of an answer, a "Location" header), or none when the text is not
// an absolute http or https address with a host made only of the characters a URL may hold (RFC 3986,
// "%" followed by two hexadecimal digits). Any other scheme (file:, ftp:, ...) is none, so an answer can
// never point a later request at a local file. The text is kept as given.
std::optional<URL> serverURLFromText(std::string_view text);
