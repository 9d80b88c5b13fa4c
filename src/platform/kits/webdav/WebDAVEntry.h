#pragma once

#include "platform/foundation/Data.h"
#include "platform/kits/webdav/WebDAVPath.h"

#include <cstdint>
#include <optional>
#include <string>

// One entry of a folder listing, as the WebDAV client gives it. Value type. Texts are as the server sent
// them (decoded), control characters included: whoever shows them escapes them.
struct WebDAVEntry {
    // A collection (folder) or not (file).
    bool isCollection = false;
    // Its path within the account's root address, as the href's segments decoded ("/Recordings/",
    // "/a b.mp3"; "/sub%2Fx.mp3" is one segment): what a request for it is given. The listing's href, a
    // whole server path, is cut by the root's path once (WebDAVServerAddress::pathWithinRoot).
    WebDAVPath path;
    // The server's display name when it sent a non-empty one, otherwise the shown text of the path's last
    // segment (webDAVShownName).
    std::string displayName;
    // The server's last-modified time, when it sent one that reads as a date.
    std::optional<Date> modificationDate;
    // The content length in bytes; 0 when the server sent none.
    std::int64_t contentLength = 0;

    // The modification time as "yyyy-MM-dd HH:mm:ss" in the device's time zone; "" without one.
    std::string modificationText() const;
    // The content length for people: the localized "Empty", "N bytes", "N.N KB", "N.NN MB", "N.NNN GB".
    std::string sizeText() const;

    bool operator==(const WebDAVEntry&) const = default;
};
