#pragma once

#include <string>

// Tells the user that an upload did not arrive (a server's refusal, a transfer that broke off or timed
// out): the alert "Failed To Upload item" with "NAME: REASON" and "OK", over whatever screen is on top, so a
// progress popup never just disappears. Safe from any thread: the alert is presented on a later turn of
// the main queue, after the popup the caller took down.
void showUploadFailure(const std::string& name, const std::string& reason);
