#pragma once

#include <string>

// The line an FTP road ends with, for the person who started it: "Logged in to HOST", "Uploaded NAME",
// "Not downloaded: CAUSE" (a landed download says so through DownloadDidLandNotification). Posted on the
// main thread as FTPTraceNotification, userInfo "line"; the device prints it, the screens show nothing more.
extern const std::string FTPTraceNotification;

void postFTPTrace(const std::string& line);
