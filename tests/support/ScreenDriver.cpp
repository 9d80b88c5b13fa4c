#include "support/ScreenDriver.h"

#include "device/ScreenElements.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

#include <sstream>

ScreenDriver::ScreenDriver() {
    UIApplication::sharedApplication().reset();
}

ScreenDriver::~ScreenDriver() {
    settle();
    UIApplication::sharedApplication().reset();
}

std::shared_ptr<UIWindow> ScreenDriver::show(const std::shared_ptr<UIViewController>& root,
                                             Wrapping wrapping) {
    window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window_->setRootViewController(wrapping == Wrapping::navigationController
                                       ? UINavigationController::initWithRootViewController(root)
                                       : root);
    window_->makeKeyAndVisible();
    settle();
    return window_;
}

std::shared_ptr<UIView> ScreenDriver::find(const std::string& key) const {
    auto element = ScreenElements::find(key);
    return element ? element->view : nullptr;
}

void ScreenDriver::settle() {
    // Work may queue more work; a bounded number of turns keeps a runaway loop from hanging the test.
    for (int turn = 0; turn < 10; ++turn)
        RunLoop::main().runPending();
}

testing::AssertionResult ScreenDriver::settled(const Result<void>& outcome) {
    settle();
    if (outcome) return testing::AssertionSuccess();
    return testing::AssertionFailure() << outcome.error().localizedDescription << "\n" << screenText();
}

testing::AssertionResult ScreenDriver::tap(const std::string& key) {
    return settled(touches_.tap(key));
}

testing::AssertionResult ScreenDriver::type(const std::string& key, const std::string& text) {
    return settled(touches_.type(key, text));
}

testing::AssertionResult ScreenDriver::tapRow(int section, int row) {
    return settled(touches_.tapRow(section, row));
}

testing::AssertionResult ScreenDriver::swipeRow(int section, int row) {
    return settled(touches_.swipeRow(section, row));
}

testing::AssertionResult ScreenDriver::tapAlertButton(const std::string& title) {
    return settled(touches_.tapAlertButton(title));
}

testing::AssertionResult ScreenDriver::chooseMenuItem(const std::string& title) {
    return settled(touches_.chooseMenuItem(title));
}

testing::AssertionResult ScreenDriver::back() {
    return settled(touches_.back());
}

testing::AssertionResult ScreenDriver::scroll(TouchInput::ScrollDirection direction) {
    return settled(touches_.scroll(direction));
}

std::shared_ptr<UITableViewCell> ScreenDriver::readRow(UITableView& table, const IndexPath& indexPath) {
    table.scrollToRowAtIndexPath(indexPath, UITableViewScrollPosition::none, false);
    return table.cellForRowAtIndexPath(indexPath);
}

testing::AssertionResult ScreenDriver::pressReturn(const std::string& key) {
    return settled(touches_.pressReturn(key));
}

testing::AssertionResult ScreenDriver::slide(const std::string& key, const std::string& value) {
    return settled(touches_.slide(key, value));
}

testing::AssertionResult ScreenDriver::pullToRefresh(const std::optional<std::string>& key) {
    return settled(touches_.pullToRefresh(key));
}

testing::AssertionResult ScreenDriver::cancelSearch() {
    return settled(touches_.cancelSearch());
}

testing::AssertionResult ScreenDriver::page(TouchInput::PageStep step, int number,
                                            const std::optional<std::string>& key) {
    return settled(touches_.page(step, number, key));
}

std::shared_ptr<UIAlertController> ScreenDriver::alert() const {
    return ScreenElements::alertController();
}

std::string ScreenDriver::screenText() {
    std::ostringstream text;
    printer_.print(text);
    return text.str();
}
