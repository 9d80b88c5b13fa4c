#pragma once

#include "foundation/UploadList.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

// The SugarSync root browser, as the home screen hands it over: made with its plain initializer. A
// non-empty arrFilesToUpload (full local paths, as Files) means an upload; else downloads go to
// currentPath. Listing and transfers come with the SugarSync browser itself.
class SugarsyncListVC : public UIViewController {
  public:
    SugarsyncListVC() : UIViewController("SugarsyncListVC") {}

    std::shared_ptr<UploadList> arrFilesToUpload;
    std::string currentPath;
};
