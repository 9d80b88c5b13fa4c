/*
 * Checks that, once the passcode lock is up after a background and foreground cycle, typed
 * commands reach only the lock's window. A test screen offers every kind of touch target and
 * counts whatever reaches it. The fixture shows that screen fresh for each case and arms a
 * passcode that locks on background, resetting the shared coordinator afterwards. Each case may
 * first open a menu, swipe action, sheet or older alert beneath the lock. It then runs one command
 * under the lock and checks that nothing counted, the field stayed empty, the lock showed, and
 * nothing from beneath was printed or snapshotted.
 */
#include "device/DeviceTestSupport.h"

#include "passcode/PasscodeCoordinator.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIMenu.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A screen with something of every kind a finger reaches, each counting the touches that reach it: a button
// with a menu, a plain button, a text field that counts its Return, a slider, and a table whose rows take
// taps, show a swipe action and refresh when pulled. Its rows name a recording that must not show.
class BeneathScreen : public UIViewController,
                      public UITableViewDataSource,
                      public UITableViewDelegate,
                      public UITextFieldDelegate {
  public:
    // Raised by every handler on the screen, and also by the sheet action and the older alert's
    // delegate that the test adds, so any nonzero value means a command got past the lock.
    int touches = 0;
    // Kept so the test can check that "type beneath.field Salary" left the text empty.
    std::shared_ptr<UITextField> field;

    void viewDidLoad() override {
        setTitle("Beneath");
        // The menu item shares this counter with the other controls, so choosing "Continue Rec"
        // from the menu registers as a touch.
        auto counted = [this](UIAction&) { ++touches; };
        auto menuButton = UIButton::buttonWithType(UIButtonType::system);
        menuButton->setTitle("More", UIControlStateNormal);
        menuButton->accessibilityIdentifier = "beneath.menu";
        // A tap opens the menu rather than firing an action, so a "tap beneath.menu" typed before
        // the lock leaves "(Continue Rec)" open; the test looks for that in the output before ">
        // background".
        menuButton->showsMenuAsPrimaryAction = true;
        menuButton->menu =
            UIMenu::menuWithChildren({UIAction::actionWithTitle("Continue Rec", nullptr, "", counted)});
        menuButton->setFrame(CGRectMake(0, 100, 100, 40));
        view()->addSubview(menuButton);

        auto go = UIButton::buttonWithType(UIButtonType::system);
        go->setTitle("Go", UIControlStateNormal);
        go->accessibilityIdentifier = "beneath.go";
        go->setFrame(CGRectMake(100, 100, 100, 40));
        go->addTarget(sharedAs<BeneathScreen>(), &BeneathScreen::count, "count", UIControlEventTouchUpInside);
        view()->addSubview(go);

        field = std::make_shared<UITextField>(CGRectMake(0, 150, 200, 40));
        field->accessibilityIdentifier = "beneath.field";
        field->delegate = weakAs<UITextFieldDelegate>();
        view()->addSubview(field);

        auto slider = std::make_shared<UISlider>(CGRectMake(0, 200, 200, 40));
        slider->accessibilityIdentifier = "beneath.slider";
        slider->addTarget(sharedAs<BeneathScreen>(), &BeneathScreen::count, "count",
                          UIControlEventValueChanged);
        view()->addSubview(slider);

        auto table = std::make_shared<UITableView>(CGRectMake(0, 250, 300, 300));
        table->accessibilityIdentifier = "beneath.table";
        table->dataSource = sharedAs<BeneathScreen>();
        table->delegate = sharedAs<BeneathScreen>();
        // The refresh control's value change counts too, so "pull" and "pull beneath.table" would
        // show up as touches.
        table->refreshControl = std::make_shared<UIRefreshControl>();
        table->refreshControl->addTarget(sharedAs<BeneathScreen>(), &BeneathScreen::count, "count",
                                         UIControlEventValueChanged);
        view()->addSubview(table);
    }
    void count() { ++touches; }

    int numberOfRowsInSection(UITableView&, int) override { return 2; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&,
                                                           const IndexPath& indexPath) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "Row");
        // "Salary talk" is one of the texts the test forbids in the locked output, so a row
        // printed under the lock fails the case.
        cell->textLabel()->text = indexPath.row == 0 ? "Salary talk" : "Budget";
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView&, const IndexPath&) override { ++touches; }
    std::shared_ptr<UISwipeActionsConfiguration>
    trailingSwipeActionsConfigurationForRowAtIndexPath(UITableView&, const IndexPath&) override {
        // The destructive "Delete" action counts before it completes. A "swipe 0 0" typed before
        // the lock must print "swipe: (Delete)", and under the lock "menu Delete" must not reach
        // it.
        return UISwipeActionsConfiguration::configurationWithActions(
            {UIContextualAction::contextualActionWithStyle(UIContextualActionStyle::destructive, "Delete",
                                                           [this](UIContextualAction&,
                                                                  const std::shared_ptr<UIView>&,
                                                                  UIContextualAction::Completion done) {
                                                               ++touches;
                                                               done(true);
                                                           })});
    }
    bool textFieldShouldReturn(UITextField&) override {
        ++touches;
        return true;
    }
};

// An older alert's delegate that counts the buttons tapped.
class CountingAlertDelegate : public UIAlertViewDelegate {
  public:
    // Keeps a reference to the screen's counter, so the screen must outlive this delegate; the
    // test creates both within the same loop iteration.
    explicit CountingAlertDelegate(int& touches) : touches_(touches) {}
    void clickedButtonAtIndex(UIAlertView&, int) override { ++touches_; }

  private:
    int& touches_;
};

class DeviceFrontWindowTest : public DeviceTest {
  protected:
    void TearDown() override {
        // Resets the coordinator before the base teardown so the passcode and its protection carry
        // nothing into the next test.
        PasscodeCoordinator::resetSharedCoordinator();
        DeviceTest::TearDown();
    }
    // A fresh screen in a fresh window, under a passcode that locks the application in the background.
    void showLockedOnBackground() {
        screen = std::make_shared<BeneathScreen>();
        show(screen);
        // Resetting first gives each loop iteration its own coordinator, with a new passcode and
        // protection armed over a new screen.
        PasscodeCoordinator::resetSharedCoordinator();
        auto coordinator = PasscodeCoordinator::sharedCoordinator();
        ASSERT_TRUE(coordinator->setPasscode("2580"));
        coordinator->togglePasscodeProtection(true);
        coordinator->activatePasscodeProtection();
    }
    std::shared_ptr<BeneathScreen> screen;
    TemporaryFolder folder;
};

// What the device printed from the first "> foreground" on, all of it under the lock, without the command
// lines and refusals, which repeat what was typed.
std::string shownUnderTheLock(const std::string& output) {
    // For example, "> tap beneath.menu\n(Continue Rec)\n> background\n>
    // foreground\n(passcode.window)\n> screen\n" keeps only "(passcode.window)\n". Without a
    // foreground the marker text returned fails the lock check.
    const auto start = output.find("> foreground\n");
    if (start == std::string::npos) return "(no foreground)";
    std::istringstream lines(output.substr(start));
    std::string shown;
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("> ") && !line.starts_with("! ")) shown += line + "\n";
    return shown;
}

// Touches reach only the front window: a menu, swipe action, sheet or alert opened beneath the lock
// answers nothing while it is up and is not printed; the other touches reach the lock alone.
TEST_F(DeviceFrontWindowTest, UnderTheLockNoCommandReachesWhatLiesBeneath) {
    // The before field names a device command typed ahead of the lock, "sheet" or "older alert"
    // built in code here, or nothing.
    struct Form {
        std::string before; // opened over the screen before the lock
        std::string command;
    };
    // A snapshot taken under the lock must not write this file; every form checks it at the end.
    const std::string picture = folder.file("lock.png");
    const std::vector<Form> forms = {
        {"tap beneath.menu", "menu \"Continue Rec\""},
        {"tap beneath.menu", "menu Continue Rec"},
        {"swipe 0 0", "menu Delete"},
        {"sheet", "alert Continue Rec"},
        {"older alert", "alert Continue Rec"},
        {"", "tap beneath.go"},
        {"", "tap Go"},
        {"", "row 0 0"},
        {"", "swipe 0 0"},
        {"", "type beneath.field Salary"},
        {"", "return beneath.field"},
        {"", "slide beneath.slider 1"},
        {"", "pull"},
        {"", "pull beneath.table"},
        {"", "scroll down"},
        {"", "back"},
        {"", "cancel"},
        {"", "snapshot " + picture},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.before + " / " + form.command);
        showLockedOnBackground();
        std::string script;
        // The alert's delegate lives in this local until the iteration ends, whatever the alert
        // keeps of it.
        std::shared_ptr<UIAlertViewDelegate> alertDelegate;
        if (form.before == "sheet") {
            auto sheet =
                UIAlertController::alertControllerWithTitle("", "", UIAlertControllerStyle::actionSheet);
            sheet->addAction(UIAlertAction::actionWithTitle("Continue Rec", UIAlertActionStyle::defaultStyle,
                                                            [this](UIAlertAction&) { ++screen->touches; }));
            // Presented without animation, so the sheet is already up when the script starts.
            screen->presentViewController(sheet, false);
        } else if (form.before == "older alert") {
            alertDelegate = std::make_shared<CountingAlertDelegate>(screen->touches);
            std::make_shared<UIAlertView>("Error", "Salary talk", alertDelegate, "Continue Rec",
                                          std::vector<std::string>{})
                ->show();
        } else if (!form.before.empty()) {
            script += form.before + "\n";
        }
        // "background" arms the lock and "foreground" raises it; the command then runs under the
        // lock, and "screen" prints the front window before quit.
        script += "background\nforeground\n" + form.command + "\nscreen\nquit\n";
        const std::string output = run(script, Echo::on);
        const std::string locked = shownUnderTheLock(output);

        // A form opened by a typed command can be confirmed open only from what was printed before
        // "> background"; the sheet and older alert are built in code instead.
        if (form.before == "tap beneath.menu" || form.before == "swipe 0 0") {
            const std::string open = form.before == "swipe 0 0" ? "swipe: (Delete)" : "(Continue Rec)";
            EXPECT_NE(output.substr(0, output.find("> background")).find(open), std::string::npos)
                << "open before the lock\n"
                << output;
        }
        EXPECT_EQ(screen->touches, 0) << output;
        EXPECT_EQ(screen->field->text, "") << output;
        EXPECT_NE(locked.find("(passcode.window)"), std::string::npos) << "the lock is up\n" << output;
        // "\nmenu\n" catches a bare menu listing, and "swipe:" catches an open swipe action,
        // printed under the lock.
        for (const char* beneath : {"Salary talk", "Beneath", "Continue Rec", "Delete", "swipe:", "\nmenu\n"})
            EXPECT_EQ(locked.find(beneath), std::string::npos) << beneath << " shows under the lock\n"
                                                               << locked;
        EXPECT_FALSE(std::filesystem::exists(picture));
    }
}

} // namespace
