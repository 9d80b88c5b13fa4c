#pragma once

#include "platform/foundation/URL.h"
#include "platform/kits/ftp/FTPCredentials.h"

// Deletes a file (DELE) or, for a URL whose path ends in "/", an empty folder (RMD) on an FTP server.
// The URL is an escaped ftp:// URL without user information; the login goes separately, as libcurl
// options (an empty user name logs in anonymously). True only when the server replied that it did so;
// a failure writes one console line (without the URL's path or the login).
//
// Blocks the calling thread until the server has answered (each reply within ftpReplyTimeoutSeconds).
bool CFURLDestroyResource(const URL& url, const FTPCredentials& credentials);
