#pragma once

#include <string>

// The line an FTP road that ends well ends with, for the person who started it: "Logged in to HOST",
// "Uploaded NAME" (a landed download says so through DownloadDidLandNotification; failures have their
// alerts). Posted on the main thread as FTPTraceNotification, userInfo "line"; the device prints it.
inline constexpr char FTPTraceNotification[] = "QuorvaneFTPTrace";

void postFTPTrace(const std::string& line);
