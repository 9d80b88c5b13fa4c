#pragma once

#include <string>

// Whether the text is a whole absolute address a URL can be made of: a scheme, and for http(s) a host,
// with no blank or control character anywhere. Nothing is fetched or resolved.
bool isWellFormedAddress(const std::string& text);
