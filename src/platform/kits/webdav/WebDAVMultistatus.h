#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "platform/kits/webdav/WebDAVEntry.h"

#include <string_view>
#include <vector>

// Reading a PROPFIND answer: a multistatus document of the "DAV:" namespace (RFC 4918, 14.16).
//
// Elements are recognised by namespace and local name, whatever their prefix. Of each response only the
// propstat elements whose status is 200 count; a response without one, or whose href does not decode, is
// left out. An href may be a path or a whole address (its path is taken).
//
// Safe on hostile input: libxml2 reads the bytes as a stream, without network access, DTD or entity
// substitution; a document with a DOCTYPE, a malformed or cut-off document, one whose root is not a
// multistatus, and a value over 64 KB are refused (URLErrorCode::badServerResponse) rather than read in
// part. Memory grows with the entries; libxml2's own limits bound names, text and depth. Any thread
// (libxml2 set up first, as WebDAVClient does).
Result<std::vector<WebDAVEntry>> entriesFromMultistatus(const Data& document);

// The statuses a multistatus answer to a request on one resource holds (MOVE, DELETE): of each response
// and each propstat, in order, 0 for one that does not read as a status line. Read as safely as above.
Result<std::vector<int>> statusesFromMultistatus(const Data& document);

// What a listing of a folder shows of those entries, in their order: neither the folder itself (its
// decoded server path, with or without trailing "/") nor an entry whose display name begins with ".".
std::vector<WebDAVEntry> listingEntries(std::vector<WebDAVEntry> entries, const WebDAVPath& folderServerPath);
