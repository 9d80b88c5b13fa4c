#include "settings/SettingsScene.h"

#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "settings/AudioSettingViewController.h"

namespace {
std::shared_ptr<UISegmentedControl> layoutControl(std::vector<std::string> titles, CGFloat y, CGFloat width) {
    auto control = std::make_shared<UISegmentedControl>(std::move(titles));
    control->setFrame(CGRectMake(15, y, width - 30, 32));
    control->hidden = true;
    return control;
}
} // namespace

void registerSettingsScene() {
    UIStoryboard::registerScene("Files", "AudioSettingViewController", [] {
        auto controller = std::make_shared<AudioSettingViewController>();
        const CGRect screen = UIScreen::mainScreen().bounds();
        const CGFloat width = screen.width();
        auto view = std::make_shared<UIView>(screen);

        controller->segmentAudioBitrate = layoutControl({"128", "160", "192", "224", "256"}, 10, width);
        controller->segmentChannelMode = layoutControl({"Stereo", "JStereo", "Mono"}, 50, width);
        controller->segmentAudioQuality = layoutControl({"Low", "Medium", "High"}, 90, width);
        controller->segmentInputCH = layoutControl({"One", "Two"}, 130, width);
        for (const auto& control : {controller->segmentAudioBitrate, controller->segmentChannelMode,
                                    controller->segmentAudioQuality, controller->segmentInputCH})
            view->addSubview(control);

        controller->tblView = std::make_shared<UITableView>(screen, UITableViewStyle::grouped);
        controller->tblView->dataSource = controller;
        controller->tblView->delegate = controller;
        view->addSubview(controller->tblView);
        controller->setSceneView(view);
        return controller;
    });
}
