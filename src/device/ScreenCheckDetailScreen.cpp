#include "device/ScreenCheckDetailScreen.h"

#include "platform/uikit/UIButton.h"
#include "shared/AlertExtensions.h"

void ScreenCheckDetailScreen::viewDidLoad() {
    setTitle("Detail");
    name_ = std::make_shared<UITextField>(CGRectMake(20, 100, 300, 40));
    name_->placeholder = "Name";
    name_->accessibilityIdentifier = "check.name";
    view()->addSubview(name_);
    auto askButton = UIButton::buttonWithType(UIButtonType::system);
    askButton->setFrame(CGRectMake(20, 150, 200, 44));
    askButton->setTitle("Ask", UIControlStateNormal);
    askButton->accessibilityIdentifier = "check.ask";
    askButton->addTarget(sharedAs<ScreenCheckDetailScreen>(), &ScreenCheckDetailScreen::ask,
                         "ask:", UIControlEventTouchUpInside);
    view()->addSubview(askButton);
    answer_ = std::make_shared<UILabel>(CGRectMake(20, 200, 300, 30));
    answer_->accessibilityIdentifier = "check.answer";
    view()->addSubview(answer_);
}

void ScreenCheckDetailScreen::ask() {
    std::weak_ptr<ScreenCheckDetailScreen> weakSelf = sharedAs<ScreenCheckDetailScreen>();
    simpleAlertWithActionWithTitle(sharedAs<UIViewController>(), "Keep it?", "Keep " + name_->text + "?",
                                   "OK", "Cancel", [weakSelf](bool keep) {
                                       if (auto self = weakSelf.lock())
                                           self->answer_->text = keep ? "Kept" : "Dropped";
                                   });
}
