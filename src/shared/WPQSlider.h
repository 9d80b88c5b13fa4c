#pragma once

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <memory>
#include <string>

// A horizontal slider drawn from images: a grey track, an orange copy of it shown left of the thumb's
// centre, and the thumb "Thumb", with two value labels the owner may place (one on the thumb, one above
// it). Continuous by default; in stepped mode the thumb snaps on release to the nearest of six marks at
// 0, 20, 40, 60, 80 and 100 % of the width. Changes go out as the value-changed event.
//
// Make it with initWithFrame() (it builds its parts). A drag is beginTrackingWithTouch, then
// continueTrackingWithTouch calls, then endTrackingWithTouch; one that does not begin on the thumb moves
// nothing and sends nothing. setValue() sends no event.
class WPQSlider : public UIControl {
  public:
    static std::shared_ptr<WPQSlider> initWithFrame(CGRect frame);
    explicit WPQSlider(CGRect frame) : UIControl(frame) {}

    float value() const { return value_; }
    void setValue(float value);
    float minimumValue = 0;
    float maximumValue = 1;
    bool continuous = true;
    bool isContinuous() const { return continuous; }
    int decimalPlaces = 0;
    bool isStepped() const { return stepped_; }
    void setStepped(bool stepped);

    std::shared_ptr<UILabel> labelOnThumb;
    std::shared_ptr<UILabel> labelAboveThumb;
    std::shared_ptr<UIImageView> thumbImageView;
    std::shared_ptr<UIImageView> trackImageViewNormal;
    std::shared_ptr<UIImageView> trackImageViewHighlighted;
    bool thumbOn = false;

    std::string valueStringFormat() const;
    float xForValue(float value) const;
    float valueForX(float x) const;
    float stepMarkerXCloseToX(float x) const;
    void updateTrackHighlight();

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool beginTrackingWithTouch(CGPoint location) override;
    bool continueTrackingWithTouch(CGPoint location) override;
    void endTrackingWithTouch(CGPoint location) override;

  private:
    void commonInit();
    void showValueInLabels();
    float value_ = 0;
    bool stepped_ = false;
};
