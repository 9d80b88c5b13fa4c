#pragma once

#include <string>

class AppServices;

// The application's one progress display, as the FTP screens use it through the delegate they took when
// their view loaded (appDelegate); nothing happens without one (a screen shown alone).
namespace FTPProgressDisplay {
void showBusy(AppServices* app);
void hide(AppServices* app);
void showDeterminate(AppServices* app, const std::string& title, const std::string& subtitle);
void setFraction(AppServices* app, float fraction);
} // namespace FTPProgressDisplay
