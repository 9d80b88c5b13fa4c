#pragma once

#include <string>

// A download that did not land (a full disk, a refused name, a transfer that failed): one console line and
// an "Error" alert naming the file, so the progress display does not simply vanish. Main thread.
void showDownloadFailure(const std::string& name, const std::string& reason);
