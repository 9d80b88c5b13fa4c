#include "device/TouchInput.h"

#include "device/CommandInterpreter.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UISearchController.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"

#include <algorithm>

namespace {
Error nothing(const std::string& what) {
    return Error{what};
}

// A title's words as a person reads them off the screen: without the blanks that pad it or the arrow that
// marks a sort order, and with one blank between words ("Name   ↑ " reads "Name").
std::string wordsOf(const std::string& title) {
    static const std::vector<std::string> marks = {"↑", "↓", "▲", "▼", "⬆", "⬇"};
    std::string words;
    std::size_t index = 0;
    bool blank = false;
    while (index < title.size()) {
        const auto mark = std::find_if(marks.begin(), marks.end(), [&](const std::string& candidate) {
            return title.compare(index, candidate.size(), candidate) == 0;
        });
        if (mark != marks.end() || title[index] == ' ' || title[index] == '\t') {
            blank = true;
            index += mark != marks.end() ? mark->size() : 1;
            continue;
        }
        if (blank && !words.empty()) words += ' ';
        blank = false;
        words += title[index++];
    }
    return words;
}

// Which of the titles is the one typed, else the one whose words are the typed words; none when neither is
// there.
std::optional<std::size_t> titledIndex(const std::vector<std::string>& titles, const std::string& typed) {
    for (std::size_t index = 0; index < titles.size(); ++index)
        if (titles[index] == typed) return index;
    const std::string words = wordsOf(typed);
    if (words.empty()) return std::nullopt;
    for (std::size_t index = 0; index < titles.size(); ++index)
        if (wordsOf(titles[index]) == words) return index;
    return std::nullopt;
}

template <class Item>
std::shared_ptr<Item> titledItem(const std::vector<std::shared_ptr<Item>>& items, const std::string& typed) {
    std::vector<std::string> titles;
    for (const auto& item : items)
        titles.push_back(item->title);
    const auto index = titledIndex(titles, typed);
    return index ? items[*index] : nullptr;
}

// The cell a view belongs to, and the table of that cell.
std::pair<std::shared_ptr<UITableViewCell>, std::shared_ptr<UITableView>>
cellOf(const std::shared_ptr<UIView>& view) {
    for (auto current = view; current; current = current->superview()) {
        if (auto cell = std::dynamic_pointer_cast<UITableViewCell>(current))
            return {cell, std::dynamic_pointer_cast<UITableView>(cell->superview())};
    }
    return {nullptr, nullptr};
}
} // namespace

void TouchInput::closeOverlays() {
    openMenu_.reset();
    swipeActions_.clear();
    swipedCell_.reset();
    overlaysWindow_.reset();
}

void TouchInput::openedInFrontWindow() {
    overlaysWindow_ = ScreenElements::frontWindow();
}

bool TouchInput::overlaysInFront() const {
    const auto owner = overlaysWindow_.lock();
    return owner && owner == ScreenElements::frontWindow();
}

std::shared_ptr<UIMenu> TouchInput::openMenu() const {
    return overlaysInFront() ? openMenu_ : nullptr;
}

std::vector<std::shared_ptr<UIContextualAction>> TouchInput::openSwipeActions() const {
    if (!overlaysInFront()) return {};
    return swipeActions_;
}

bool TouchInput::alertOnTop() const {
    return ScreenElements::alertController() || ScreenElements::alertView();
}

Result<void> TouchInput::tap(const std::string& key) {
    closeOverlays();
    if (alertOnTop()) return nothing("an alert is on top; answer it with: alert BUTTON");
    auto element = ScreenElements::find(key);
    if (!element) return tapSegment(key);
    return touch(*element);
}

Result<void> TouchInput::tapSegment(const std::string& title) {
    for (const auto& element : ScreenElements::elements()) {
        auto segments = std::dynamic_pointer_cast<UISegmentedControl>(element.view);
        if (!segments) continue;
        for (int index = 0; index < segments->numberOfSegments(); ++index) {
            if (segments->titleForSegmentAtIndex(index) != title) continue;
            if (!segments->enabled) return nothing("it is disabled");
            segments->setSelectedSegmentIndex(index);
            segments->sendActionsForControlEvents(UIControlEventValueChanged);
            return {};
        }
    }
    return nothing("nothing on screen is called " + title);
}

Result<void> TouchInput::touch(const ScreenElement& element) {
    switch (element.kind) {
    case ScreenElement::Kind::backButton:
        return back();
    case ScreenElement::Kind::searchBar:
        return {};
    case ScreenElement::Kind::barItem: {
        auto& item = *element.item;
        if (!item.enabled) return nothing("it is disabled");
        if (item.hasAction()) {
            item.sendAction();
            return {};
        }
        if (item.menu) {
            openMenu_ = item.menu;
            openedInFrontWindow();
            return {};
        }
        if (item.customView) return touchView(item.customView);
        return nothing("it does nothing");
    }
    case ScreenElement::Kind::view:
        return touchView(element.view);
    }
    return {};
}

Result<void> TouchInput::touchView(const std::shared_ptr<UIView>& view) {
    if (!view->userInteractionEnabled) return nothing("it takes no touches");
    if (auto control = std::dynamic_pointer_cast<UIControl>(view)) {
        if (!control->enabled) return nothing("it is disabled");
        if (auto button = std::dynamic_pointer_cast<UIButton>(control);
            button && button->showsMenuAsPrimaryAction && button->menu) {
            openMenu_ = button->menu;
            openedInFrontWindow();
            return {};
        }
        if (auto toggle = std::dynamic_pointer_cast<UISwitch>(control)) {
            // A finger's tap flips it, and the switch reports both the change and the lifted finger.
            toggle->setOn(!toggle->isOn(), true);
            toggle->sendActionsForControlEvents(UIControlEventValueChanged | UIControlEventTouchUpInside);
            return {};
        }
        if (auto field = std::dynamic_pointer_cast<UITextField>(control)) {
            field->becomeFirstResponder();
            return {};
        }
        control->sendActionsForControlEvents(UIControlEventTouchUpInside |
                                             UIControlEventPrimaryActionTriggered);
        return {};
    }
    for (const auto& recognizer : view->gestureRecognizers()) {
        if (recognizer->enabled) {
            recognizer->recognize();
            return {};
        }
    }
    auto [cell, table] = cellOf(view);
    if (cell && table) {
        if (auto path = table->indexPathForCell(*cell)) {
            table->tapRowAtIndexPath(*path);
            return {};
        }
    }
    return nothing("it does nothing when tapped");
}

Result<std::shared_ptr<UITextField>> TouchInput::textField(const std::string& key) {
    if (auto alert = ScreenElements::alertController()) {
        for (const auto& field : alert->textFields()) {
            if (field->accessibilityIdentifier == key || field->placeholder == key) return field;
        }
        return nothing("the alert has no text field " + key);
    }
    if (auto older = ScreenElements::alertView()) {
        for (int index = 0; auto field = older->textFieldAtIndex(index); ++index) {
            if (field->placeholder == key || key == std::to_string(index)) return field;
        }
        return nothing("the alert has no text field " + key);
    }
    auto element = ScreenElements::find(key);
    auto field = element ? std::dynamic_pointer_cast<UITextField>(element->view) : nullptr;
    if (!field) return nothing("no text field on screen is called " + key);
    if (!field->enabled) return nothing("it is disabled");
    return field;
}

Result<std::shared_ptr<UIView>> TouchInput::typingTarget(const std::string& key) {
    if (alertOnTop()) {
        auto field = textField(key);
        if (!field) return field.error();
        return std::shared_ptr<UIView>(*field);
    }
    auto element = ScreenElements::find(key);
    if (!element || !element->view) return nothing("nothing to type into is called " + key);
    return element->view;
}

Result<void> TouchInput::type(const std::string& key, const std::string& text) {
    closeOverlays();
    const auto target = typingTarget(key);
    if (!target) return target.error();
    const auto& view = *target;
    if (auto search = std::dynamic_pointer_cast<UISearchBar>(view)) {
        search->typeText(text);
        return {};
    }
    if (auto slider = std::dynamic_pointer_cast<UISlider>(view)) return slideTo(*slider, text);
    if (auto segments = std::dynamic_pointer_cast<UISegmentedControl>(view)) {
        for (int index = 0; index < segments->numberOfSegments(); ++index) {
            if (segments->titleForSegmentAtIndex(index) == text) {
                segments->setSelectedSegmentIndex(index);
                segments->sendActionsForControlEvents(UIControlEventValueChanged);
                return {};
            }
        }
        return nothing("no segment is called " + text);
    }
    auto field = std::dynamic_pointer_cast<UITextField>(view);
    if (!field) return nothing(key + " takes no typing");
    if (!field->enabled) return nothing("it is disabled");
    field->typeText(text);
    return {};
}

bool TouchInput::hidesTyping(const std::string& key) {
    noteSecureFields();
    if (secureFieldNames_.contains(key)) return true;
    const auto target = typingTarget(key);
    if (!target) return true;
    if (auto field = std::dynamic_pointer_cast<UITextField>(*target)) return field->secureTextEntry;
    const bool shown = std::dynamic_pointer_cast<UISearchBar>(*target) ||
                       std::dynamic_pointer_cast<UISlider>(*target) ||
                       std::dynamic_pointer_cast<UISegmentedControl>(*target);
    return !shown;
}

void TouchInput::noteSecureFields() {
    const auto note = [this](const UITextField& field) {
        if (!field.secureTextEntry) return;
        for (const auto* name :
             {&field.accessibilityIdentifier, &field.accessibilityLabel, &field.placeholder})
            if (!name->empty()) secureFieldNames_.insert(*name);
    };
    for (const auto& element : ScreenElements::elements()) {
        if (auto field = std::dynamic_pointer_cast<UITextField>(element.view)) note(*field);
    }
    if (auto alert = ScreenElements::alertController()) {
        for (const auto& field : alert->textFields())
            note(*field);
    }
    if (auto older = ScreenElements::alertView()) {
        for (int index = 0; auto field = older->textFieldAtIndex(index); ++index)
            note(*field);
    }
}

Result<void> TouchInput::pressReturn(const std::string& key) {
    closeOverlays();
    auto field = textField(key);
    if (!field) return field.error();
    (*field)->becomeFirstResponder(); // the Return key belongs to the keyboard of the field being edited
    (*field)->pressReturn();
    return {};
}

Result<void> TouchInput::slide(const std::string& key, const std::string& value) {
    closeOverlays();
    if (alertOnTop()) return nothing("an alert is on top; answer it with: alert BUTTON");
    auto element = ScreenElements::find(key);
    auto slider = element ? std::dynamic_pointer_cast<UISlider>(element->view) : nullptr;
    if (!slider) return nothing("no slider on screen is called " + key);
    return slideTo(*slider, value);
}

Result<void> TouchInput::slideTo(UISlider& slider, const std::string& value) {
    const auto number = parseFiniteNumber(value);
    if (!number) return nothing("a slider takes a finite number, not " + value);
    if (!slider.enabled) return nothing("it is disabled");
    const double highest = std::max(slider.minimumValue, slider.maximumValue);
    slider.setValue(
        static_cast<float>(std::clamp(*number, static_cast<double>(slider.minimumValue), highest)));
    slider.sendActionsForControlEvents(UIControlEventValueChanged);
    return {};
}

Result<std::shared_ptr<UIScrollView>> TouchInput::scrollView(const std::optional<std::string>& key,
                                                             const std::function<bool(UIScrollView&)>& test,
                                                             const std::string& noneText) {
    if (!key) {
        if (auto found = ScreenElements::firstScrollView(test)) return found;
        return nothing(noneText);
    }
    auto element = ScreenElements::find(*key);
    auto view = element ? std::dynamic_pointer_cast<UIScrollView>(element->view) : nullptr;
    if (!view) return nothing("no scrolling view on screen is called " + *key);
    return view;
}

Result<void> TouchInput::pullToRefresh(const std::optional<std::string>& key) {
    closeOverlays();
    if (alertOnTop()) return nothing("an alert is on top; answer it with: alert BUTTON");
    auto view = scrollView(
        key, [](UIScrollView& candidate) { return candidate.refreshControl != nullptr; },
        "nothing on screen can be pulled to refresh");
    if (!view) return view.error();
    auto control = (*view)->refreshControl;
    if (!control) return nothing("it has nothing to refresh");
    if (!control->enabled || control->hidden || !(*view)->scrollEnabled)
        return nothing("it cannot be pulled");
    if (control->isRefreshing()) return nothing("it is refreshing already");
    control->beginRefreshing();
    control->sendActionsForControlEvents(UIControlEventValueChanged);
    return {};
}

Result<void> TouchInput::cancelSearch() {
    closeOverlays();
    if (alertOnTop()) return nothing("an alert is on top; answer it with: alert BUTTON");
    auto screen = ScreenElements::screenController();
    auto search = screen ? screen->navigationItem().searchController : nullptr;
    if (!search) return nothing("there is no search on this screen");
    if (!search->isActive()) return nothing("the search is not active");
    search->setActive(false);
    return {};
}

Result<void> TouchInput::page(PageStep step, int number, const std::optional<std::string>& key) {
    closeOverlays();
    if (alertOnTop()) return nothing("an alert is on top; answer it with: alert BUTTON");
    auto view = scrollView(
        key, [](UIScrollView& candidate) { return candidate.pagingEnabled; }, "nothing on screen pages");
    if (!view) return view.error();
    if (!(*view)->pagingEnabled || !(*view)->scrollEnabled) return nothing("it does not page");
    const int pages = (*view)->numberOfPages();
    const int current = (*view)->currentPage();
    const int target = step == PageStep::next       ? current + 1
                       : step == PageStep::previous ? current - 1
                                                    : number - 1;
    if (target < 0 || target >= pages) {
        if (step == PageStep::next) return nothing("it shows its last page");
        if (step == PageStep::previous) return nothing("it shows its first page");
        return nothing("its pages are 1 to " + std::to_string(pages));
    }
    (*view)->swipeToPage(target);
    return {};
}

Result<void> TouchInput::tapRow(int section, int row) {
    closeOverlays();
    if (alertOnTop()) return nothing("an alert is on top; answer it with: alert BUTTON");
    if (auto table = ScreenElements::firstTable()) {
        if (row < 0 || row >= table->numberOfRowsInSection(section)) return nothing("no such row");
        table->scrollToRowAtIndexPath(IndexPath{row, section}, UITableViewScrollPosition::none, true);
        table->tapRowAtIndexPath(IndexPath{row, section});
        return {};
    }
    if (auto collection = ScreenElements::firstCollection()) {
        if (row < 0 || row >= collection->numberOfItemsInSection(section)) return nothing("no such item");
        collection->tapItemAtIndexPath(IndexPath{row, section});
        return {};
    }
    return nothing("no table on screen");
}

Result<void> TouchInput::swipeRow(int section, int row) {
    closeOverlays();
    if (alertOnTop()) return nothing("an alert is on top; answer it with: alert BUTTON");
    auto table = ScreenElements::firstTable();
    if (!table) return nothing("no table on screen");
    if (row < 0 || row >= table->numberOfRowsInSection(section)) return nothing("no such row");
    table->scrollToRowAtIndexPath(IndexPath{row, section}, UITableViewScrollPosition::none, true);
    swipeActions_ = table->trailingSwipeActionsForRowAtIndexPath(IndexPath{row, section});
    if (swipeActions_.empty()) return nothing("the row has no swipe actions");
    swipedCell_ = table->cellForRowAtIndexPath(IndexPath{row, section});
    openedInFrontWindow();
    return {};
}

Result<void> TouchInput::scroll(ScrollDirection direction) {
    closeOverlays();
    if (alertOnTop()) return nothing("an alert is on top; answer it with: alert BUTTON");
    auto table = ScreenElements::firstTable();
    if (!table) return nothing("no table on screen");
    const CGFloat before = table->contentOffset().y;
    const CGFloat page = table->frame().height();
    table->scrollToOffset(direction == ScrollDirection::down ? before + page : before - page);
    if (table->contentOffset().y == before)
        return nothing(direction == ScrollDirection::down ? "the table is at its end"
                                                          : "the table is at its top");
    return {};
}

Result<void> TouchInput::tapAlertButton(const std::string& title) {
    closeOverlays();
    if (auto older = ScreenElements::alertView()) {
        const auto index = titledIndex(older->buttonTitles(), title);
        if (!index) return nothing("the alert has no button " + title);
        older->dismissWithClickedButtonIndex(static_cast<int>(*index), true);
        return {};
    }
    auto alert = ScreenElements::alertController();
    if (!alert) return nothing("no alert on screen");
    auto action = titledItem(alert->actions(), title);
    if (!action) return nothing("the alert has no button " + title);
    if (!action->enabled) return nothing("the button is disabled");
    alert->selectAction(action);
    return {};
}

Result<void> TouchInput::chooseMenuItem(const std::string& title) {
    // What was opened in a window that another now covers is out of reach, and gone when that one leaves.
    if (!overlaysInFront()) closeOverlays();
    // A mistyped item leaves the menu open for the next try, as a finger that misses does.
    if (const auto action = titledItem(swipeActions_, title)) {
        const auto cell = swipedCell_;
        closeOverlays();
        action->perform(cell);
        return {};
    }
    if (openMenu_) {
        auto action = titledItem(openMenu_->visibleActions(), title);
        if (!action) return nothing("the menu has no item " + title);
        if (action->attributes & UIMenuElementAttributesDisabled) return nothing("the item is disabled");
        closeOverlays();
        action->performWithSender();
        return {};
    }
    return nothing(swipeActions_.empty() ? "no menu is open" : "no swipe action is called " + title);
}

Result<void> TouchInput::cancelWork() {
    closeOverlays();
    if (auto alert = ScreenElements::alertController()) {
        for (const auto& action : alert->actions()) {
            if (action->style == UIAlertActionStyle::cancel) return tapAlertButton(action->title);
        }
        return nothing("the alert on top has no cancel button");
    }
    auto element = ScreenElements::find("Cancel");
    if (!element) return nothing("the work on screen has no Cancel button");
    return touch(*element);
}

Result<void> TouchInput::back() {
    closeOverlays();
    if (alertOnTop()) return nothing("an alert is on top; answer it with: alert BUTTON");
    auto screen = ScreenElements::screenController();
    auto navigation = screen ? screen->navigationController() : nullptr;
    if (!screen || !navigation || navigation->isNavigationBarHidden())
        return nothing("there is no back on this screen");
    // On a root screen the left item is not a way back (the home screen's is its settings).
    const bool canGoBack = navigation->viewControllers().size() > 1 || navigation->presentingViewController();
    if (!canGoBack) return nothing("there is no back on this screen");
    auto& item = screen->navigationItem();
    if (auto left = item.leftBarButtonItem()) {
        ScreenElement element;
        element.kind = ScreenElement::Kind::barItem;
        element.item = left;
        return touch(element);
    }
    if (item.hidesBackButton) return nothing("there is no back on this screen");
    if (navigation->viewControllers().size() < 2) {
        // The root of a presented sheet: a finger swipes it down (a full-screen one has no such way).
        if (navigation->modalPresentationStyle == UIModalPresentationStyle::fullScreen)
            return nothing("there is no back on this screen");
        navigation->dismissViewControllerAnimated(true);
        return {};
    }
    navigation->popViewControllerAnimated(true);
    return {};
}
