#pragma once

#include "platform/foundation/Data.h"
#include "shared/File.h"

#include <memory>
#include <string>
#include <vector>

class SugarSyncClient;

// What the screens use of the application delegate: the one progress display, the iCloud save, date texts,
// the shared SugarSync client and the little state the home screen keeps there. The application delegate
// implements it; screens reach it through appServices(), so no screen depends on the application itself.
//
// Threads: the progress display may be driven from any thread (each call queues its work on the main queue,
// in the order of the calls); savetoIcloudFile and getTheFormatDate run on the caller's thread; the rest
// belongs to the main thread.
class AppServices {
  public:
    virtual ~AppServices() = default;

    // -- the one progress display, over the window --
    // A busy display; one already up is replaced, so the next hidehud takes the one display down.
    virtual void showHud() = 0;
    virtual void hidehud() = 0;
    // A display with a bar at 0, the title as its label and the subtitle under it.
    virtual void setUpProgressViewWithTitle(const std::string& title, const std::string& subTitle) = 0;
    // Nothing: callers send it right after setUpProgressViewWithTitle.
    virtual void showDownloadProgressinView() = 0;
    // The bar's fraction, 0 to 1.
    virtual void setProgressOfFileOperation(float fraction) = 0;
    // As hidehud.
    virtual void removeProgressview() = 0;

    // Saves the bytes as the iCloud document of that name (replacing one); a failure is not reported.
    virtual void savetoIcloudFile(const std::string& name, Data data) = 0;
    // "Modified: " and the date in the medium date style, without the time.
    virtual std::string getTheFormatDate(Date date) const = 0;

    // The SugarSync client made at start-up; every SugarSync screen uses this one.
    virtual std::shared_ptr<SugarSyncClient> sharedSugarSyncClient() const = 0;
    // The recordings moved to the trash since start-up (the home screen appends and removes them).
    virtual std::vector<std::shared_ptr<File>>& deletedItems() = 0;
    // Keeps the local folder last handed to a cloud screen.
    virtual void setStrFullPath(const std::string& path) = 0;
};

// The shared application's delegate as AppServices, taken on first use and kept; none while the delegate
// offers no services (as in the device's screen check). Safe from any thread.
std::shared_ptr<AppServices> appServices();

// Tests: forgets the kept services, so the next call takes the application's current delegate.
void resetAppServices();

// Tests: keeps these services without launching the application, for screens tested on their own.
void setAppServices(std::shared_ptr<AppServices> services);
