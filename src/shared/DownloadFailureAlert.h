#pragma once

#include <string>

// Tells the user that a download did not arrive (a server's refusal, a transfer that broke off, a name or a
// disk that could not take the file): an "Error" alert, "Could not download NAME: REASON", over whatever
// screen is on top, so a progress display never just disappears. Safe from any thread: the alert is
// presented on a later turn of the main queue, after the progress display the caller took down.
void showDownloadFailure(const std::string& name, const std::string& reason);
