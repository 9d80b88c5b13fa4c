#include "device/ScreenElements.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISearchController.h"
#include "platform/uikit/UITextField.h"

#include <algorithm>
#include <map>

namespace {
std::string shownText(const UIView& view) {
    if (auto button = dynamic_cast<const UIButton*>(&view)) return button->currentTitle();
    if (auto label = dynamic_cast<const UILabel*>(&view)) return label->text;
    if (auto field = dynamic_cast<const UITextField*>(&view)) return field->placeholder;
    return "";
}

// A view parked wholly outside its superview (a bar slid aside for another) is out of sight and reach.
// Scroll views are left out: their content moves under them.
bool isParkedOutside(const UIView& view) {
    auto parent = view.superview();
    if (!parent || std::dynamic_pointer_cast<UIScrollView>(parent)) return false;
    const CGSize outer = parent->bounds().size;
    const CGRect frame = view.frame();
    if (outer.width <= 0 || outer.height <= 0 || frame.size.width <= 0 || frame.size.height <= 0)
        return false;
    return frame.origin.x >= outer.width || frame.origin.y >= outer.height ||
           frame.origin.x + frame.size.width <= 0 || frame.origin.y + frame.size.height <= 0;
}

ScreenElement barElement(const std::shared_ptr<UIBarButtonItem>& item) {
    ScreenElement element;
    element.kind = ScreenElement::Kind::barItem;
    element.item = item;
    element.identifier = item->accessibilityIdentifier;
    element.label = item->accessibilityLabel;
    if (element.label.empty() && item->title.empty() && item->image)
        element.label = ScreenElements::pictureLabel(*item->image);
    element.text = !item->title.empty() ? item->title : item->image ? item->image->name() : "";
    return element;
}
} // namespace

std::shared_ptr<UIWindow> ScreenElements::frontWindow() {
    const auto& application = UIApplication::sharedApplication();
    const auto shown = application.windows();
    if (shown.empty()) return nullptr;
    // Among windows of one level, the key window lies in front.
    auto key = application.keyWindow();
    return key && key->windowLevel >= shown.back()->windowLevel ? key : shown.back();
}

std::shared_ptr<UIViewController> ScreenElements::topPresented(const std::shared_ptr<UIWindow>& window) {
    auto controller = window ? window->rootViewController() : nullptr;
    if (!controller) return nullptr;
    while (auto presented = controller->presentedViewController())
        controller = presented;
    return controller;
}

std::shared_ptr<UIAlertController> ScreenElements::alertController(const std::shared_ptr<UIWindow>& window) {
    return std::dynamic_pointer_cast<UIAlertController>(topPresented(window));
}

std::vector<std::shared_ptr<UIView>> ScreenElements::overlays(const std::shared_ptr<UIWindow>& window) {
    std::vector<std::shared_ptr<UIView>> screens;
    for (auto controller = window ? window->rootViewController() : nullptr; controller;
         controller = controller->presentedViewController()) {
        if (auto view = controller->viewIfLoaded()) screens.push_back(view);
    }
    std::vector<std::shared_ptr<UIView>> found;
    if (!window) return found;
    for (const auto& view : window->subviews()) {
        if (std::find(screens.begin(), screens.end(), view) == screens.end()) found.push_back(view);
    }
    return found;
}

std::shared_ptr<UIAlertView> ScreenElements::alertView() {
    const auto& shown = UIApplication::sharedApplication().visibleAlertViews();
    if (shown.empty()) return nullptr;
    const auto front = frontWindow();
    if (front && front->windowLevel > UIWindowLevelAlert) return nullptr;
    return shown.back();
}

std::shared_ptr<UIViewController> ScreenElements::screenController(const std::shared_ptr<UIWindow>& window) {
    auto controller = topPresented(window);
    while (std::dynamic_pointer_cast<UIAlertController>(controller))
        controller = controller->presentingViewController();
    while (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) {
        auto top = navigation->topViewController();
        if (!top) break;
        controller = top;
    }
    return controller;
}

std::string ScreenElements::pictureLabel(const UIImage& image) {
    static const std::map<std::string, std::string> labels = {
        {"back_nav", "Back"},          {"add_folder_cloud", "New Folder"}, {"setting_icon", "Settings"},
        {"play_player", "Play"},       {"stop_recording", "Stop"},         {"record", "Record"},
        {"recorder_normal", "Record"}, {"ellipsis.circle", "More"},
    };
    const auto found = labels.find(image.name());
    return found != labels.end() ? found->second : image.description();
}

void ScreenElements::walkVisible(const std::shared_ptr<UIView>& root,
                                 const std::function<bool(const std::shared_ptr<UIView>&)>& visit) {
    if (!root || root->hidden || root->alpha <= 0 || isParkedOutside(*root)) return;
    if (!visit(root)) return;
    for (const auto& child : root->subviews())
        walkVisible(child, visit);
}

std::vector<ScreenElement> ScreenElements::elements() {
    std::vector<ScreenElement> found;
    auto screen = screenController();
    if (!screen) return found;
    auto& item = screen->navigationItem();
    auto navigation = screen->navigationController();
    if (navigation && !navigation->isNavigationBarHidden()) {
        for (const auto& left : item.leftBarButtonItems)
            found.push_back(barElement(left));
        if (item.leftBarButtonItems.empty() && !item.hidesBackButton &&
            navigation->viewControllers().size() > 1) {
            ScreenElement back;
            back.kind = ScreenElement::Kind::backButton;
            back.text = "Back";
            back.label = "Back";
            found.push_back(back);
        }
        for (const auto& right : item.rightBarButtonItems)
            found.push_back(barElement(right));
    }
    if (navigation && !navigation->isToolbarHidden()) {
        for (const auto& tool : screen->toolbarItems)
            if (!tool->isFlexibleSpace) found.push_back(barElement(tool));
    }
    if (item.searchController) {
        ScreenElement search;
        search.kind = ScreenElement::Kind::searchBar;
        search.view = item.searchController->searchBar();
        search.identifier = search.view->accessibilityIdentifier;
        search.label = search.view->accessibilityLabel;
        search.text = item.searchController->searchBar()->placeholder;
        found.push_back(search);
    }
    const auto addView = [&found](const std::shared_ptr<UIView>& view) {
        ScreenElement element;
        element.view = view;
        element.identifier = view->accessibilityIdentifier;
        element.label = view->accessibilityLabel;
        element.text = shownText(*view);
        if (auto button = std::dynamic_pointer_cast<UIButton>(view);
            button && element.label.empty() && element.text.empty() && button->currentImage())
            element.label = pictureLabel(*button->currentImage());
        found.push_back(element);
    };
    walkVisible(screen->view(), [&](const std::shared_ptr<UIView>& view) {
        if (std::dynamic_pointer_cast<UINavigationBar>(view)) return false;
        addView(view);
        if (auto table = std::dynamic_pointer_cast<UITableView>(view)) {
            for (const auto& cell : table->visibleCells()) {
                walkVisible(cell, [&](const std::shared_ptr<UIView>& inner) {
                    addView(inner);
                    return true;
                });
                if (cell->accessoryView)
                    walkVisible(cell->accessoryView, [&](const std::shared_ptr<UIView>& inner) {
                        addView(inner);
                        return true;
                    });
            }
            if (table->backgroundView)
                walkVisible(table->backgroundView, [&](const std::shared_ptr<UIView>& inner) {
                    addView(inner);
                    return true;
                });
            return false;
        }
        if (auto collection = std::dynamic_pointer_cast<UICollectionView>(view)) {
            for (const auto& path : collection->indexPathsForVisibleItems()) {
                walkVisible(collection->cellForItemAtIndexPath(path),
                            [&](const std::shared_ptr<UIView>& inner) {
                                addView(inner);
                                return true;
                            });
            }
            return false;
        }
        return true;
    });
    // Views laid over the screens (a progress display with its Cancel button) are within reach too.
    for (const auto& overlay : overlays(frontWindow())) {
        walkVisible(overlay, [&](const std::shared_ptr<UIView>& view) {
            addView(view);
            return true;
        });
    }
    return found;
}

std::optional<ScreenElement> ScreenElements::find(const std::string& key) {
    if (key.empty()) return std::nullopt;
    const auto findShown = [&key]() -> std::optional<ScreenElement> {
        const auto all = elements();
        for (const auto& matches :
             {&ScreenElement::identifier, &ScreenElement::label, &ScreenElement::text}) {
            for (const auto& element : all) {
                if (element.*matches == key) return element;
            }
        }
        return std::nullopt;
    };
    if (auto found = findShown()) return found;
    // Something in a row out of view: a person scrolls the table through until it shows.
    auto table = firstTable();
    if (!table) return std::nullopt;
    const CGFloat start = table->contentOffset().y;
    table->scrollToOffset(-table->contentInset.top);
    while (true) {
        if (auto found = findShown()) return found;
        const CGFloat before = table->contentOffset().y;
        table->scrollToOffset(before + table->frame().height());
        if (table->contentOffset().y <= before) break;
    }
    table->scrollToOffset(start);
    return std::nullopt;
}

std::shared_ptr<UITableView> ScreenElements::firstTable() {
    return firstVisible<UITableView>([](UITableView&) { return true; });
}

std::shared_ptr<UICollectionView> ScreenElements::firstCollection() {
    return firstVisible<UICollectionView>([](UICollectionView&) { return true; });
}

std::shared_ptr<UIScrollView>
ScreenElements::firstScrollView(const std::function<bool(UIScrollView&)>& test) {
    return firstVisible<UIScrollView>(test);
}
