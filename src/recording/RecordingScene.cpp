#include "recording/RecordingScene.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "recording/RecordingVC.h"

namespace {

std::shared_ptr<UILabel> centredLabel(CGRect frame, UIFont font, const std::string& text = "") {
    auto label = std::make_shared<UILabel>(frame);
    label->font = font;
    label->text = text;
    label->textAlignment = NSTextAlignment::center;
    return label;
}

std::shared_ptr<UIImageView> ring(const std::string& imageName, CGPoint centre, CGFloat diameter) {
    auto view = std::make_shared<UIImageView>(
        CGRectMake(centre.x - diameter / 2, centre.y - diameter / 2, diameter, diameter),
        UIImage::imageNamed(imageName));
    return view;
}

} // namespace

void registerRecordingScene() {
    UIStoryboard::registerScene("Files", "RecordingVC", [] {
        auto controller = std::make_shared<RecordingVC>();
        const CGRect screen = UIScreen::mainScreen().bounds();
        const CGFloat width = screen.width();
        auto view = std::make_shared<UIView>(screen);

        controller->lblFileName = centredLabel(CGRectMake(20, 110, width - 40, 24),
                                               UIFont::fontWithName("HelveticaNeue-Light", 17));
        controller->timeLabel =
            centredLabel(CGRectMake(20, 140, width - 40, 50),
                         UIFont::monospacedDigitSystemFontOfSize(40, UIFontWeightRegular));
        controller->waveformView = std::make_shared<WaveformLiveView>(CGRectMake(0, 210, width, 120));
        controller->rulerView = std::make_shared<UIView>(CGRectMake(0, 335, width, 20));
        controller->lblStatus =
            centredLabel(CGRectMake(20, 370, width - 40, 24), UIFont::fontWithName("HelveticaNeue", 15));

        const CGPoint recordCentre{width / 2, 560};
        controller->circle1 = ring("rec_ring_outer", recordCentre, 150);
        controller->circle2 = ring("rec_ring_inner", recordCentre, 120);
        controller->recordButton = std::make_shared<UIButton>(
            UIButtonType::custom, CGRectMake(recordCentre.x - 45, recordCentre.y - 45, 90, 90));
        controller->lbl_recpause = centredLabel(CGRectMake(recordCentre.x - 60, recordCentre.y + 80, 120, 22),
                                                UIFont::fontWithName("HelveticaNeue", 15));
        controller->imgAnimationView =
            std::make_shared<UIImageView>(CGRectMake(recordCentre.x - 20, 450, 40, 20), nullptr);
        controller->imgAnimationView->animationImages = {UIImage::imageNamed("rec_level_1"),
                                                         UIImage::imageNamed("rec_level_2"),
                                                         UIImage::imageNamed("rec_level_3")};
        controller->imgAnimationView->animationDuration = 0.6;

        const CGPoint stopCentre{width - 70, 560};
        controller->stopButton = std::make_shared<UIButton>(
            UIButtonType::custom, CGRectMake(stopCentre.x - 30, stopCentre.y - 30, 60, 60));
        controller->stopButton->setImage(UIImage::imageNamed("stop_recording"), UIControlStateNormal);
        controller->lbl_stop = centredLabel(CGRectMake(stopCentre.x - 50, stopCentre.y + 80, 100, 22),
                                            UIFont::fontWithName("HelveticaNeue", 15), "Stop");

        controller->recordButton->addTarget(controller, &RecordingVC::startRecording,
                                            "startRecording:", UIControlEventTouchUpInside);
        controller->stopButton->addTarget(controller, &RecordingVC::stopRecording,
                                          "stopRecording:", UIControlEventTouchUpInside);

        controller->recHeightCons = std::make_shared<NSLayoutConstraint>(140);
        controller->progressHeightCons = std::make_shared<NSLayoutConstraint>(100);
        controller->waveformHeightCons = std::make_shared<NSLayoutConstraint>(120);

        for (const std::shared_ptr<UIView>& subview : std::initializer_list<std::shared_ptr<UIView>>{
                 controller->lblFileName, controller->timeLabel, controller->waveformView,
                 controller->rulerView, controller->lblStatus, controller->imgAnimationView,
                 controller->circle1, controller->circle2, controller->recordButton, controller->lbl_recpause,
                 controller->stopButton, controller->lbl_stop})
            view->addSubview(subview);
        controller->setSceneView(view);
        return controller;
    });
}
