#pragma once

#include "platform/kits/CloudServices.h"
#include "platform/uikit/UIViewController.h"
#include "shared/CloudHandOver.h"

#include <memory>

class BOXContentClient;
class GIDAuthorizer;
class LogOutDelegarte;

// Opens a cloud browser with its hand-over, for the screen that presents it: the home screen's cloud sheet
// and the older list of cloud services. Each road makes the service's browser, gives it what the hand-over
// holds and shows it on the presenting screen's navigation controller (nothing without one, or once the
// presenting screen is gone). Which service a sheet tag or a list row stands for, and the service's name,
// are the services table's (platform/kits/CloudServices.h); the roads differ by screen (the sheet pushes
// the newer browsers, the list presents the older ones), so each is a member here. Main thread only.
class CloudLauncher {
  public:
    // How a browser is shown: pushed on the presenter's navigation controller, or presented from it inside
    // a navigation controller of its own.
    enum class Showing { pushed, presentedInNavigation };

    CloudLauncher(CloudHandOver handOver, std::weak_ptr<UIViewController> presenter);

    // The Box browser (storyboard "BoxNetSB"), pushed.
    void openBox() const;
    // The older Box folder screen at the root folder over a signed-in client, presented full screen.
    void openOlderBox(const std::shared_ptr<BOXContentClient>& client,
                      std::weak_ptr<LogOutDelegarte> logOut) const;
    // Starts the Dropbox kit's sign-in when no client is authorized (the page opens in the browser); true
    // when it did, and the road ends there.
    bool authorizeDropboxIfNeeded() const;
    // The Dropbox browser: operation type 1 with the upload list, or 0 with the local folder.
    void openDropbox(Showing showing) const;
    // The Google Drive browser, pushed.
    void openGoogleDrive() const;
    // The older Google Drive browser, presented, signed in with the authorizer.
    void openOlderGoogleDrive(const std::shared_ptr<GIDAuthorizer>& authorizer) const;
    // The SugarSync sign-in form when no user name is stored, the network alert when offline, else the
    // SugarSync list; presented in a navigation controller whose bar is not translucent.
    void openSugarSync(UIModalPresentationStyle style) const;
    // The OneDrive browser, pushed; the local folder is also kept as the services' strFullPath.
    void openOneDrive() const;

  private:
    void show(const std::shared_ptr<UIViewController>& browser, Showing showing,
              UIModalPresentationStyle style = UIModalPresentationStyle::automatic) const;
    // A new list of Files made from the upload list's paths, for the browsers that are handed paths.
    UploadList uploadPathsList() const { return uploadListOfPaths(handOver_.uploadList); }

    CloudHandOver handOver_;
    std::weak_ptr<UIViewController> presenter_;
};
