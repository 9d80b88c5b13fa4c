#include "platform/system/SFSafariViewController.h"

#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/WebAddress.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

namespace {

bool isThisMachine(const std::string& host) {
    const std::string name = lowercased(host);
    return name == "127.0.0.1" || name == "::1" || name == "localhost";
}

} // namespace

bool SFSafariViewController::canShowURL(const URL& url) {
    if (url.isFileURL() || !isWellFormedAddress(url.absoluteString())) return false;
    const std::string scheme = lowercased(url.scheme());
    if (url.host().empty()) return false;
    return scheme == "https" || (scheme == "http" && isThisMachine(url.host()));
}

std::shared_ptr<SFSafariViewController> SFSafariViewController::initWithURL(const URL& url) {
    if (!canShowURL(url)) return nullptr;
    return std::make_shared<SFSafariViewController>(url);
}

void SFSafariViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(url_.host());
    const CGRect bounds = view()->bounds();

    auto done = UIButton::buttonWithType(UIButtonType::system);
    done->setFrame(CGRectMake(bounds.size.width - 76, 20, 60, 44));
    done->setTitle("Done", UIControlStateNormal);
    done->accessibilityIdentifier = "safari.done";
    done->addTarget(sharedAs<SFSafariViewController>(), &SFSafariViewController::doneTapped, "doneTapped",
                    UIControlEventTouchUpInside);
    view()->addSubview(done);

    auto address = std::make_shared<UILabel>(CGRectMake(16, 72, bounds.size.width - 32, 44));
    address->text = url_.absoluteString();
    address->numberOfLines = 0;
    address->accessibilityIdentifier = "safari.address";
    view()->addSubview(address);
}

void SFSafariViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (opened_) return;
    opened_ = true;
    ApplicationOpener::open(url_.absoluteString());
}

void SFSafariViewController::doneTapped() {
    ASSERT_MAIN_THREAD();
    dismissViewControllerAnimated(true);
}
