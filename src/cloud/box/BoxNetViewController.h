#pragma once

#include "foundation/UploadList.h"
#include "platform/uikit/UIViewController.h"

// The Box browser, as the home screen hands it over: storyboard "BoxNetSB", identifier
// "BoxNetViewController" (registerBoxNetScene). An upload gives it the selected recordings; a download
// writes into the documents folder. Sign-in, listing and transfers come with the Box browser itself.
class BoxNetViewController : public UIViewController {
  public:
    bool isUploadFiles = false;
    UploadList arrUploadFiles;
    // The Box folder shown; the root is "0".
    std::string folderId = "0";
};

// Registers the scene; call once at start-up.
void registerBoxNetScene();
