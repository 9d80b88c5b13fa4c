#pragma once

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIView.h"

#include <memory>

enum class ProgressHUDMode { indeterminate, determinate };
enum class ProgressHUDBackgroundStyle { solidColor, blur };

// The layer behind the bezel, over the whole display: a colour of its style (clear until set).
class ProgressHUDBackgroundView : public UIView {
  public:
    using UIView::UIView;
    ProgressHUDBackgroundStyle style = ProgressHUDBackgroundStyle::blur;
    UIColor color = UIColor::clearColor();
};

// A progress display laid over a view: a busy indicator (indeterminate) or a bar with a fraction
// (determinate), with a label and a details label under it. The device prints it as an overlay of its
// window ("busy" or "progress 40%", then the texts that are not empty).
//
// Protocol, main thread only: make it over a view (showHUDAddedTo, or the constructor, addSubview and
// showAnimated); set the mode, texts and progress while it is up; hideAnimated takes it off its view for
// good. Nothing moves on a terminal, so "animated" changes nothing.
class ProgressHUD : public UIView {
  public:
    static constexpr const char* accessibilityIdentifierOfDisplay = "progressHUD";

    // Sized to the view's bounds and hidden until showAnimated.
    explicit ProgressHUD(CGRect frame);
    // A new display over the view, sized to it, added to it and shown.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(const std::shared_ptr<UIView>& view, bool animated);

    void showAnimated(bool animated);
    void hideAnimated(bool animated);
    // On its view and not hidden.
    bool isShown() const { return superview() && !hidden; }

    ProgressHUDMode mode() const { return mode_; }
    void setMode(ProgressHUDMode mode);
    // 0 to 1 (clamped); shown by the determinate mode.
    float progress() const { return bar_->progress(); }
    void setProgress(float fraction) { bar_->setProgress(fraction); }

    const std::shared_ptr<UILabel>& label() const { return label_; }
    const std::shared_ptr<UILabel>& detailsLabel() const { return detailsLabel_; }
    const std::shared_ptr<ProgressHUDBackgroundView>& backgroundView() const { return backgroundView_; }

    void layoutSubviews() override;

  private:
    ProgressHUDMode mode_ = ProgressHUDMode::indeterminate;
    std::shared_ptr<ProgressHUDBackgroundView> backgroundView_;
    std::shared_ptr<UIView> bezel_;
    std::shared_ptr<UIActivityIndicatorView> indicator_;
    std::shared_ptr<UIProgressView> bar_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UILabel> detailsLabel_;
};
