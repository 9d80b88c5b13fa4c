#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>

// The small sheet of service buttons that starts every transfer: storyboard "Files", identifier
// "CloudSheetVC" (CloudSheetScene.h). A tapped service button closes the sheet and then goes to onCallback,
// whose receiver picks the service by the button's tag. Main thread only.
class CloudSheetVC : public UIViewController {
  public:
    // Service tags of the buttons.
    enum Tag { box = 0, dropbox = 1, googleDrive = 2, files = 4, sugarSync = 6, oneDrive = 7 };

    // Outlets, wired by the scene.
    std::shared_ptr<UILabel> lbl_downloadfiles;
    std::shared_ptr<UIImageView> img_downloadfiles;
    std::shared_ptr<UIButton> btnCancel;

    std::function<void(std::shared_ptr<UIButton>)> onCallback;
    // Download (true) or upload (false) wording.
    bool isDownload = true;

    void viewDidLoad() override;
    void cancelClick();
    void cloudClick(std::shared_ptr<UIControl> sender);
};
