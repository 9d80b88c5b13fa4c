#pragma once

#include "foundation/UploadList.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

// The OneDrive browser, as the home screen hands it over: nib "ODXItemCollectionViewController".
// arrUpload holds full local paths (as Files), shared with the sub-folder screens; downloads go to
// currentPath. Sign-in, listing and transfers come with the OneDrive browser itself.
class ODXItemCollectionViewController : public UIViewController {
  public:
    ODXItemCollectionViewController() : UIViewController("ODXItemCollectionViewController") {}

    std::string currentPath;
    std::shared_ptr<UploadList> arrUpload;
};
