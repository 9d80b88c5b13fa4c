#include "library/CloudSheetVC.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/RunLoop.h"

void CloudSheetVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    lbl_downloadfiles->text = NSLocalizedString(isDownload ? "Download_Files" : "Upload");
    img_downloadfiles->image = UIImage::imageNamed(isDownload ? "download_cloud" : "upload_cloud");
    btnCancel->setTitle(NSLocalizedString("Cancel"), UIControlStateNormal);
}

void CloudSheetVC::cancelClick() {
    ASSERT_MAIN_THREAD();
    dismissViewControllerAnimated(true);
}

void CloudSheetVC::cloudClick(std::shared_ptr<UIControl> sender) {
    ASSERT_MAIN_THREAD();
    auto button = std::dynamic_pointer_cast<UIButton>(sender);
    // The sheet may be gone once it has closed; the callback is kept for the call.
    auto callback = onCallback;
    dismissViewControllerAnimated(true, [callback, button] {
        if (callback) callback(button);
    });
}
