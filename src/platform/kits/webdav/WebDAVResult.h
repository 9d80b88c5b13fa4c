#pragma once

#include "platform/kits/webdav/WebDAVEntry.h"

#include <string>
#include <vector>

// What a successful WebDAV request gives. Value type.
struct WebDAVResult {
    // The server's status (207, 200, 201, 204, ...).
    int statusCode = 0;
    // PROPFIND: the folder's entries in the server's order, the folder itself and names beginning with "."
    // left out.
    std::vector<WebDAVEntry> entries;
    // GET: the hidden file in the request's destination folder that holds the body. It is the delegate's
    // to move (rename) during the success call; whatever is still there when the call returns is removed.
    std::string downloadedFilePath;
};
