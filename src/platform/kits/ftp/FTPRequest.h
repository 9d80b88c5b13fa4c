#pragma once

#include "platform/foundation/Result.h"
#include "platform/kits/ftp/FTPCredentials.h"
#include "platform/net/CurlEasy.h"

#include <memory>
#include <string>

// How long a server may take to answer before a transfer fails: to accept the connection, and to reply
// to any command. The reply limit is also never longer than the answer limit of HTTPStallLimits (whole
// seconds, at least 1), so a lowered answer limit holds for FTP replies too.
inline constexpr long ftpConnectTimeoutSeconds = 30;
inline constexpr long ftpReplyTimeoutSeconds = 30;

// A libcurl handle set up for one FTP request: the URL (through CurlEasy::setURL), the credentials as
// options (never in the URL), FTP only, one CWD to the folder, the time-outs above, the transfer rule of
// HTTPStallLimits (in whole seconds), no signals (it runs on worker threads), and abandonWhenEnding as its
// progress callback, so no wait on the server outlasts a request to end the process by more than a second.
// Fails for credentials holding CR, LF or NUL, which would add commands to the login.
// libcurl's progress callback (it runs at least once a second while a reply is awaited): a transfer is
// abandoned once the process is ending (TerminationRequest). A callback of a caller's own calls it too.
int abandonWhenEnding(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

Result<std::unique_ptr<CurlEasy>> makeFTPRequest(const std::string& urlText,
                                                 const FTPCredentials& credentials);
