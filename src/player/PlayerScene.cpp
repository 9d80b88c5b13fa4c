#include "player/PlayerScene.h"

#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "player/PlayerViewController.h"
#include "shared/UIColorExtensions.h"

namespace {

constexpr CGFloat margin = 20;
constexpr CGFloat waveformTop = 180;

std::shared_ptr<UILabel> playerLabel(CGRect frame, UIFont font, const std::string& textColor,
                                     NSTextAlignment alignment) {
    auto made = std::make_shared<UILabel>(frame);
    made->font = font;
    made->textColor = initWithHex(textColor);
    made->textAlignment = alignment;
    made->adjustsFontSizeToFitWidth = true;
    return made;
}

std::shared_ptr<UIButton> imageButton(CGRect frame, std::shared_ptr<UIImage> image) {
    auto button = std::make_shared<UIButton>(UIButtonType::custom, frame);
    button->setImage(std::move(image), UIControlStateNormal);
    return button;
}

std::shared_ptr<UIButton> speedButton(CGRect frame, const std::string& title) {
    auto button = std::make_shared<UIButton>(UIButtonType::custom, frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(initWithHex("171717"), UIControlStateNormal);
    button->setTitleColor(initWithHex("c8252c"), UIControlStateSelected);
    return button;
}

} // namespace

void registerPlayerScene() {
    UIStoryboard::registerScene("Files", "PlayerViewController", [] {
        auto controller = std::make_shared<PlayerViewController>();
        const CGRect screen = UIScreen::mainScreen().bounds();
        const CGFloat width = screen.width();
        const CGFloat inner = width - 2 * margin;
        auto view = std::make_shared<UIView>(screen);

        controller->fileNameLabel =
            playerLabel(CGRectMake(margin, 110, inner, 24), UIFont::fontWithName("HelveticaNeue-Light", 17),
                        "171717", NSTextAlignment::center);
        controller->fileSizeLabel =
            playerLabel(CGRectMake(margin, 138, inner, 18), UIFont::fontWithName("HelveticaNeue", 13),
                        "5e5e5e", NSTextAlignment::center);

        // The red waveform lies exactly over the gray one; its mask shows the played part.
        const CGRect waveformFrame = CGRectMake(margin, waveformTop, inner, playerWaveformHeight);
        controller->waveformImageView = std::make_shared<UIImageView>(waveformFrame, nullptr);
        controller->playbackWaveformImageView = std::make_shared<UIImageView>(waveformFrame, nullptr);
        controller->waveformImageViewHConstraint = std::make_shared<NSLayoutConstraint>(playerWaveformHeight);
        controller->playbackWaveformImageViewHConstraint =
            std::make_shared<NSLayoutConstraint>(playerWaveformHeight);

        controller->timeSliderView = std::make_shared<UISlider>(CGRectMake(margin, 380, inner, 30));
        controller->timeSliderView->minimumTrackTintColor = initWithHex("c8252c");
        controller->minTimeLabel =
            playerLabel(CGRectMake(margin, 412, 100, 18), UIFont::fontWithName("HelveticaNeue", 13), "5e5e5e",
                        NSTextAlignment::left);
        controller->maxTimeLabel =
            playerLabel(CGRectMake(width - margin - 100, 412, 100, 18),
                        UIFont::fontWithName("HelveticaNeue", 13), "5e5e5e", NSTextAlignment::right);
        controller->minTimeLabel->text = "00:00";
        controller->maxTimeLabel->text = "00:00";

        controller->backwardButton =
            imageButton(CGRectMake(width / 2 - 120, 460, 60, 60), UIImage::systemImageNamed("gobackward"));
        controller->playPauseButton =
            imageButton(CGRectMake(width / 2 - 35, 455, 70, 70), UIImage::imageNamed("play_player"));
        controller->forwardButton =
            imageButton(CGRectMake(width / 2 + 60, 460, 60, 60), UIImage::systemImageNamed("goforward"));

        const CGFloat third = inner / 3;
        controller->slowSpeedButton = speedButton(CGRectMake(margin, 560, third, 40), "0.5x");
        controller->medSpeedButton = speedButton(CGRectMake(margin + third, 560, third, 40), "1.0x");
        controller->fastSpeedButton = speedButton(CGRectMake(margin + 2 * third, 560, third, 40), "1.5x");

        // Shown when there is nothing to play.
        controller->introView = std::make_shared<UIView>(CGRectMake(0, 620, width, 80));
        auto introText =
            playerLabel(CGRectMake(margin, 0, inner, 80), UIFont::fontWithName("HelveticaNeue", 15), "5e5e5e",
                        NSTextAlignment::center);
        introText->numberOfLines = 0;
        introText->text = "Choose a recording in the list to play it.";
        controller->introView->addSubview(introText);
        controller->introView->hidden = true;

        for (const std::shared_ptr<UIView>& subview : std::initializer_list<std::shared_ptr<UIView>>{
                 controller->fileNameLabel, controller->fileSizeLabel, controller->waveformImageView,
                 controller->playbackWaveformImageView, controller->timeSliderView, controller->minTimeLabel,
                 controller->maxTimeLabel, controller->backwardButton, controller->playPauseButton,
                 controller->forwardButton, controller->slowSpeedButton, controller->medSpeedButton,
                 controller->fastSpeedButton, controller->introView})
            view->addSubview(subview);
        controller->setSceneView(view);
        return controller;
    });
}
