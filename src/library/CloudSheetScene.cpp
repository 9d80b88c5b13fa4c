#include "library/CloudSheetScene.h"

#include "library/CloudSheetVC.h"
#include "platform/kits/CloudServices.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"

#include <algorithm>
#include <string>
#include <vector>

void registerCloudSheetScene() {
    UIStoryboard::registerScene("Files", "CloudSheetVC", [] {
        auto controller = std::make_shared<CloudSheetVC>();
        const CGFloat width = UIScreen::mainScreen().bounds().width();
        auto view = std::make_shared<UIView>(CGRectMake(0, 0, width, 230));
        controller->img_downloadfiles = std::make_shared<UIImageView>(CGRectMake(20, 15, 40, 40), nullptr);
        controller->lbl_downloadfiles = std::make_shared<UILabel>(CGRectMake(70, 15, width - 90, 40));
        view->addSubview(controller->img_downloadfiles);
        view->addSubview(controller->lbl_downloadfiles);

        // A button per service the sheet offers and one for the document picker, in the order of their tags.
        struct Service {
            int tag;
            std::string title;
            std::string identifier;
        };
        std::vector<Service> services{{documentPickerSheetTag, std::string(documentPickerSheetTitle),
                                       "cloud." + std::string(documentPickerIdentifier)}};
        for (const auto& row : cloudServices)
            if (row.sheetTag)
                services.push_back(
                    {*row.sheetTag, std::string(row.name), "cloud." + std::string(row.identifier)});
        std::sort(services.begin(), services.end(),
                  [](const Service& one, const Service& other) { return one.tag < other.tag; });
        const CGFloat buttonWidth = (width - 40) / 3;
        int index = 0;
        for (const auto& service : services) {
            const CGFloat x = 20 + buttonWidth * static_cast<CGFloat>(index % 3);
            const CGFloat y = 65 + 50 * static_cast<CGFloat>(index / 3);
            auto button = std::make_shared<UIButton>(UIButtonType::system, CGRectMake(x, y, buttonWidth, 44));
            button->tag = service.tag;
            button->setTitle(service.title, UIControlStateNormal);
            button->accessibilityIdentifier = service.identifier;
            button->addTarget(controller, &CloudSheetVC::cloudClick,
                              "cloudClick:", UIControlEventTouchUpInside);
            view->addSubview(button);
            ++index;
        }
        controller->btnCancel =
            std::make_shared<UIButton>(UIButtonType::system, CGRectMake(20, 170, width - 40, 44));
        controller->btnCancel->accessibilityIdentifier = "cloud.cancelButton";
        controller->btnCancel->addTarget(controller, &CloudSheetVC::cancelClick,
                                         "cancelClick:", UIControlEventTouchUpInside);
        view->addSubview(controller->btnCancel);
        controller->setSceneView(view);
        return controller;
    });
}
