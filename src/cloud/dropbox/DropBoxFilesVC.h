#pragma once

#include "foundation/UploadList.h"
#include "platform/uikit/UIViewController.h"

#include <optional>
#include <string>

// The Dropbox browser, as the home screen hands it over: made with its plain initializer (the view from
// the nib of the class's name). Operation type 1 uploads arrFilesToUpload, 0 downloads into currentpath.
// Listing and transfers come with the Dropbox browser itself.
class DropBoxFilesVC : public UIViewController {
  public:
    DropBoxFilesVC() : UIViewController("DropBoxFilesVC") {}

    void setDropboxViewControllerFileOperationType(int type) { operationType_ = type; }
    int dropboxViewControllerFileOperationType() const { return operationType_; }

    UploadList arrFilesToUpload;
    std::optional<std::string> currentpath;

  private:
    int operationType_ = 0;
};
