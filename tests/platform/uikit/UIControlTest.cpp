#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIMenu.h"

#include <gtest/gtest.h>

namespace {

struct ActionTarget {
    int recordings = 0;
    int edits = 0;
    void goToRecording(std::shared_ptr<UIControl> sender) { recordings += sender ? 1 : 100; }
    void editing() { ++edits; }
};

TEST(UIControlTest, ActionsKeepTheirNamesAndSkipTargetsThatAreGone) {
    auto button = UIButton::buttonWithType(UIButtonType::system);
    auto screen = std::make_shared<ActionTarget>();
    button->addTarget(screen, &ActionTarget::goToRecording, "goToRecording:", UIControlEventTouchUpInside);
    button->addTarget(screen, &ActionTarget::editing, "editing:", UIControlEventValueChanged);

    EXPECT_EQ(button->actionsForTarget(screen.get(), UIControlEventTouchUpInside),
              std::vector<std::string>{"goToRecording:"});
    EXPECT_TRUE(
        button->actionsForTarget(static_cast<const ActionTarget*>(nullptr), UIControlEventTouchUpInside)
            .empty());

    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(screen->recordings, 1);
    EXPECT_EQ(screen->edits, 0);

    std::weak_ptr<ActionTarget> gone = screen;
    screen.reset();
    button->sendActionsForControlEvents(UIControlEventTouchUpInside); // must not reach the freed screen
    EXPECT_TRUE(gone.expired());
}

TEST(UIControlTest, ButtonStatesFallBackToNormal) {
    UIButton button;
    button.setTitle("Record", UIControlStateNormal);
    button.setImage(UIImage::systemImageNamed("mic"), UIControlStateNormal);
    button.setTitle("Recording", UIControlStateSelected);
    EXPECT_EQ(button.currentTitle(), "Record");
    button.selected = true;
    EXPECT_EQ(button.currentTitle(), "Recording");
    EXPECT_EQ(button.currentImage()->description(), "symbol:mic");
    button.enabled = false;
    EXPECT_EQ(button.titleForState(UIControlStateDisabled), "Record");
}

TEST(UIControlTest, MenusFlattenInlineChildrenAndSkipHiddenAndDisabledActions) {
    int chosen = 0;
    auto name = UIAction::actionWithTitle("Name", nullptr, "", [&](UIAction&) { ++chosen; });
    auto hidden = UIAction::actionWithTitle("Hidden", nullptr, "", [&](UIAction&) { chosen += 10; });
    hidden->attributes = UIMenuElementAttributesHidden;
    auto disabled = UIAction::actionWithTitle("Size", nullptr, "", [&](UIAction&) { chosen += 100; });
    disabled->attributes = UIMenuElementAttributesDisabled;
    auto inner =
        UIMenu::menuWithTitle("Sort", nullptr, "", UIMenuOptionsDisplayInline, {name, hidden, disabled});
    auto menu = UIMenu::menuWithChildren({inner});

    ASSERT_EQ(menu->visibleActions().size(), 2u);
    menu->actionTitled("Name")->performWithSender();
    menu->actionTitled("Size")->performWithSender();
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(menu->actionTitled("Hidden"));
}

TEST(UIControlTest, BarButtonItemRunsItsActionOnlyWhileEnabledAndTargetLives) {
    auto screen = std::make_shared<ActionTarget>();
    auto item = UIBarButtonItem::initWithTitle("Edit", UIBarButtonItemStyle::plain, screen,
                                               &ActionTarget::editing, "editing:");
    EXPECT_EQ(item->actionName(), "editing:");
    EXPECT_TRUE(item->sendAction());
    item->enabled = false;
    EXPECT_FALSE(item->sendAction());
    item->enabled = true;
    screen.reset();
    EXPECT_FALSE(item->sendAction());
}

} // namespace
