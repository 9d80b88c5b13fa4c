#pragma once

#include <string>

// The application's one progress display, as the FTP screens use it; nothing happens while the
// application's delegate is not the application's own (a screen shown alone).
namespace FTPProgressDisplay {
void showBusy();
void hide();
void showDeterminate(const std::string& title, const std::string& subtitle);
void setFraction(float fraction);
} // namespace FTPProgressDisplay
