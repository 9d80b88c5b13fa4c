#pragma once

#include "platform/foundation/URL.h"

#include <optional>
#include <string_view>

// The URL with one path component appended: the component is a name, escaped as percentEscapedName
// escapes it (FTPLocation.h), after a "/" when the URL's text does not end in one, followed by "/" for a
// directory. Nothing for a name that cannot be escaped (CR, LF or NUL in it).
std::optional<URL> CFURLCreateCopyAppendingPathComponent(const URL& url, std::string_view pathComponent,
                                                         bool isDirectory);
