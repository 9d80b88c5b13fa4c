#pragma once

#include "foundation/UploadList.h"
#include "platform/uikit/UIViewController.h"

#include <string>

// The Google Drive browser, as the home screen hands it over: nib "GoogleDriveListingViewController".
// arrFilesToUpload holds full local paths (as Files); downloads go to downloadPath. Sign-in, listing and
// transfers come with the Drive browser itself.
class GoogleDriveListingViewController : public UIViewController {
  public:
    GoogleDriveListingViewController() : UIViewController("GoogleDriveListingViewController") {}

    std::string downloadPath;
    bool isUploadFiles = false;
    UploadList arrFilesToUpload;
};
