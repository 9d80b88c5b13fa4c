#pragma once

#include "platform/kits/CloudServices.h"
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
    // Tags of the buttons, as the services table gives them; tags 3 and 5 have no service.
    enum Tag {
        box = *cloudServiceRow(CloudService::box).sheetTag,
        dropbox = *cloudServiceRow(CloudService::dropbox).sheetTag,
        googleDrive = *cloudServiceRow(CloudService::googleDrive).sheetTag,
        files = documentPickerSheetTag,
        sugarSync = *cloudServiceRow(CloudService::sugarSync).sheetTag,
        oneDrive = *cloudServiceRow(CloudService::oneDrive).sheetTag
    };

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
