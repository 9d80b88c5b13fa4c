/*
 * Drives a Device over scripted command lines against small test screens and checks what it prints
 * and what it changes. The cases cover permission questions, menus, alerts, audio-session events,
 * controls named by identifier, title, label or picture, bars slid out of view, and the hiding of
 * typed secrets. Each fixture shows its screen in SetUp through DeviceTest::show. A test then
 * calls run, or builds a Device itself when it needs options such as echo or stopping at the first
 * refusal, and reads back both the printed text and the screen's own fields.
 */
#include "device/Device.h"
#include "device/DeviceTestSupport.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/system/MicrophonePermission.h"
#include "platform/system/PermissionStore.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIMenu.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// A screen whose button asks for the microphone and shows the answer, and whose sort item opens a menu.
class MicrophoneScreen : public UIViewController {
  public:
    void viewDidLoad() override {
        setTitle("Recorder");
        auto button = UIButton::buttonWithType(UIButtonType::system);
        // The button can be named either by its title "Record" or by the identifier set on the
        // next line. Both forms appear in the tests.
        button->setTitle("Record", UIControlStateNormal);
        button->accessibilityIdentifier = "home.recordButton";
        button->addTarget(sharedAs<MicrophoneScreen>(), &MicrophoneScreen::record,
                          "goToRecording:", UIControlEventTouchUpInside);
        view()->addSubview(button);
        answer = std::make_shared<UILabel>();
        view()->addSubview(answer);
        // Choosing "Name" writes "sorted by name" into the label, which is how the menu test sees
        // that the action ran.
        auto sort = UIAction::actionWithTitle("Name", nullptr, "",
                                              [this](UIAction&) { answer->text = "sorted by name"; });
        navigationItem().setRightBarButtonItem(UIBarButtonItem::initWithTitle(
            "", UIImage::systemImageNamed("ellipsis.circle"), UIMenu::menuWithChildren({sort})));
        // The identifier is set through the installed item, and "tap home.sortButton" finds the
        // bar item by it. The item's own title is empty.
        navigationItem().rightBarButtonItem()->accessibilityIdentifier = "home.sortButton";
    }
    void record() {
        std::weak_ptr<MicrophoneScreen> weak = sharedAs<MicrophoneScreen>();
        // The answer comes later, once the device reads a y or n line, so the callback locks the
        // weak pointer before touching the label.
        MicrophonePermission::requestRecordPermission([weak](bool granted) {
            if (auto self = weak.lock()) self->answer->text = granted ? "recording" : "refused";
        });
    }
    std::shared_ptr<UILabel> answer;
};

class DeviceTouchTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // Every touch test starts with the microphone undetermined, so the first tap always asks.
        PermissionStore::setAnswer("microphone", std::nullopt);
        show(std::make_shared<MicrophoneScreen>());
    }
    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t found = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    }
    const std::string question = "? Quorvane would like to use the microphone. Allow? (y/n)\n";
};

// "maybe" is refused and the question is repeated, and "y" grants. The later "tap Record" does not
// ask, because the answer is now stored.
TEST_F(DeviceTouchTest, PermissionQuestionTakesTheNextLineAsItsAnswerAndIsNotAskedAgain) {
    const std::string output = run("tap home.recordButton\nmaybe\ny\ntap Record\nquit\n");
    EXPECT_NE(output.find("? Quorvane would like to use the microphone. Allow? (y/n)"), std::string::npos)
        << output;
    EXPECT_NE(output.find("answer y or n"), std::string::npos);
    EXPECT_NE(output.find("label \"recording\""), std::string::npos) << output;
    // Two askings: the first, and the repeat after "maybe".
    EXPECT_EQ(count(output, question), 2u) << "asked, asked again after maybe, never after y";
    EXPECT_EQ(MicrophonePermission::recordPermission(), AVAudioSessionRecordPermission::granted);
}

TEST_F(DeviceTouchTest, HelpScreenAndOtherLinesAskAgainWithoutAnswering) {
    const std::string output =
        run("tap home.recordButton\nhelp\nscreen\ntap home.recordButton\ny\nquit\n", Echo::on);
    EXPECT_EQ(count(output, question), 4u) << output;
    EXPECT_NE(output.find("> help\ny or n answers; also: screen, quit\n" + question), std::string::npos)
        << output;
    EXPECT_NE(output.find("> screen\n== Recorder ==\n"), std::string::npos) << output;
    // A normal command typed at the question is not run. It gets one line of guidance followed by
    // the question again.
    EXPECT_NE(output.find("> tap home.recordButton\n! answer y or n (help, screen and quit work here too)\n" +
                          question),
              std::string::npos)
        << "one short line and the question again";
    EXPECT_NE(output.find("label \"recording\""), std::string::npos) << output;
}

TEST_F(DeviceTouchTest, QuitAtAQuestionEndsTheDevice) {
    const std::string output = run("tap home.recordButton\nquit\nscreen\n", Echo::on);
    EXPECT_NE(output.find(question), std::string::npos) << output;
    // "> quit\n" is seven characters, so ending exactly there means nothing was printed after the
    // quit.
    EXPECT_EQ(output.rfind("> quit\n"), output.size() - 7) << output;
    EXPECT_EQ(output.find("> screen"), std::string::npos) << "nothing is read after quit";
    EXPECT_EQ(MicrophonePermission::recordPermission(), AVAudioSessionRecordPermission::undetermined);
}

TEST_F(DeviceTouchTest, TheFirstRefusedStepIsNamed) {
    auto input = std::make_shared<std::istringstream>("tap home.recordButton\nmaybe\ny\ntap nowhere\nquit\n");
    std::ostringstream output;
    Device device(input, output);
    device.run();
    ASSERT_TRUE(device.firstRefusedStep()) << output.str();
    EXPECT_EQ(*device.firstRefusedStep(), "line 2: maybe");

    auto clean = std::make_shared<std::istringstream>("screen\nquit\n");
    Device again(clean, output);
    again.run();
    // Reuses the same output stream. Only the device's own record of refusals is checked.
    EXPECT_FALSE(again.firstRefusedStep());
}

TEST_F(DeviceTouchTest, AScriptEndsAtItsFirstRefusedStep) {
    auto input = std::make_shared<std::istringstream>("screen\ntap nowhere\ntap home.recordButton\nquit\n");
    std::ostringstream output;
    Device device(input, output);
    device.setEchoCommands(true);
    device.setStopsAtRefusedStep(true);
    device.run();
    ASSERT_TRUE(device.firstRefusedStep()) << output.str();
    EXPECT_EQ(*device.firstRefusedStep(), "line 2: tap nowhere");
    EXPECT_EQ(output.str().find("> tap home.recordButton"), std::string::npos) << "nothing after it runs\n"
                                                                               << output.str();
    EXPECT_EQ(count(output.str(), question), 0u);
}

TEST_F(DeviceTouchTest, MenuOpensOnTapAndChoosingRunsTheAction) {
    // The menu opens, the misspelled "Nmae" is refused, the first "menu Name" chooses, and the
    // second finds the menu closed.
    const std::string output = run("tap home.sortButton\nmenu Nmae\nmenu Name\nmenu Name\nquit\n", Echo::on);
    EXPECT_NE(output.find("menu\n  (Name)\n"), std::string::npos) << output;
    EXPECT_NE(output.find("> menu Nmae\n! the menu has no item Nmae\n"), std::string::npos) << output;
    // After the refusal the menu is printed again with its item "(Name)", which shows it is still
    // open.
    EXPECT_NE(output.find("menu\n  (Name)\n> menu Name\n"), std::string::npos)
        << "a mistyped item keeps it open";
    EXPECT_NE(output.find("label \"sorted by name\""), std::string::npos);
    EXPECT_NE(output.find("! no menu is open"), std::string::npos) << "choosing closes the menu";
}

// Three distinct refusals: an unknown name, back on the navigation root, and a row command on a
// screen with no table.
TEST_F(DeviceTouchTest, UnknownTargetsAndRootBackSayWhy) {
    const std::string output = run("tap nowhere\nback\nrow 0 0\nquit\n");
    EXPECT_NE(output.find("! nothing on screen is called nowhere"), std::string::npos) << output;
    EXPECT_NE(output.find("! there is no back on this screen"), std::string::npos);
    EXPECT_NE(output.find("! no table on screen"), std::string::npos);
}

// The audio session's events, as a phone call or a headphone plug would cause them; the screen is printed
// after the work they queued.
TEST_F(DeviceTouchTest, InterruptAndRouteCommandsPostTheSessionsNotifications) {
    std::vector<std::string> heard;
    auto& center = NSNotificationCenter::defaultCenter();
    // The observers listen only to notifications posted by the shared audio session.
    const void* session = &AudioSession::sharedInstance();
    std::vector<NSNotificationCenter::ObserverToken> observers;
    for (const auto& name : {AVAudioSessionInterruptionNotification, AVAudioSessionRouteChangeNotification})
        observers.push_back(
            center.addObserverForName(name, session, nullptr, [&heard](const NSNotification& posted) {
                // Records each notification's name with its user info as JSON text, in the order
                // posted.
                heard.push_back(posted.name + " " + posted.userInfo.dump());
            }));
    const std::string output =
        run("interrupt begin\ninterrupt end\nroute unplug\nroute plug\ninterrupt\nquit\n");
    // The observers are removed before the check because their closures hold the local vector by
    // reference.
    for (const auto& observer : observers)
        center.removeObserver(observer);
    // Five commands give four notifications. "interrupt begin" carries type 1, "interrupt end"
    // carries type 0 with option 1, "route unplug" carries reason 2, and "route plug" carries
    // reason 1. The bare "interrupt" posts nothing.
    EXPECT_EQ(heard,
              (std::vector<std::string>{
                  "AVAudioSessionInterruptionNotification {\"AVAudioSessionInterruptionTypeKey\":1}",
                  "AVAudioSessionInterruptionNotification "
                  "{\"AVAudioSessionInterruptionOptionKey\":1,\"AVAudioSessionInterruptionTypeKey\":0}",
                  "AVAudioSessionRouteChangeNotification {\"AVAudioSessionRouteChangeReasonKey\":2}",
                  "AVAudioSessionRouteChangeNotification {\"AVAudioSessionRouteChangeReasonKey\":1}"}));
    // The bare "interrupt" is answered with its usage line.
    EXPECT_NE(output.find("usage: interrupt begin|end"), std::string::npos) << output;
    EXPECT_NE(output.find("== Recorder =="), std::string::npos);
}

// A screen without a title, a picture-only bar button, a label with blanks and a segmented control.
class FTPSettingViewController : public UIViewController {
  public:
    // Sets no title. The test still expects the screen to print as "FTP Setting" and the
    // picture-only item as "[Back]".
    void viewDidLoad() override {
        // The back item has only an image and a target, and the test taps it as "Back".
        auto back = UIBarButtonItem::initWithImage(
            UIImage::imageNamed("back_nav"), UIBarButtonItemStyle::plain,
            sharedAs<FTPSettingViewController>(), &FTPSettingViewController::goBack, "goBack:");
        navigationItem().setLeftBarButtonItem(back);
        auto save = UIButton::buttonWithType(UIButtonType::system);
        save->setTitle("Save the server", UIControlStateNormal);
        save->addTarget(sharedAs<FTPSettingViewController>(), &FTPSettingViewController::saved,
                        "save:", UIControlEventTouchUpInside);
        view()->addSubview(save);
        segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"FTP", "FTPS"});
        // The control starts on FTP (index 0), so a tap on "FTPS" must move it to 1.
        segments->setSelectedSegmentIndex(0);
        view()->addSubview(segments);
        said = std::make_shared<UILabel>();
        view()->addSubview(said);
    }
    void goBack() { said->text = "went back"; }
    void saved() { said->text = "saved"; }
    std::shared_ptr<UISegmentedControl> segments;
    std::shared_ptr<UILabel> said;
};

class DeviceNamesTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        show(screen);
    }
    std::shared_ptr<FTPSettingViewController> screen = std::make_shared<FTPSettingViewController>();
};

TEST_F(DeviceNamesTest, ScreensAndPicturesReadAsWordsAndLabelsWithBlanksNeedNoQuotes) {
    // The first tap names a three-word title without quotes. Both "Back" and "FTPS" are found by
    // their printed words.
    const std::string output = run("tap Save the server\ntap FTPS\ntap Back\nfrobnicate\nquit\n", Echo::on);
    // Position 0 means the screen's header is the very first thing printed.
    EXPECT_EQ(output.find("== FTP Setting ==\nbar: [Back]\n"), 0u) << output;
    EXPECT_EQ(screen->segments->selectedSegmentIndex(), 1) << "a segment is chosen by its title";
    EXPECT_NE(output.find("label \"went back\""), std::string::npos) << output;
    // Each tap that is accepted prints the screen again.
    EXPECT_NE(output.find("> tap Save the server\n== FTP Setting =="), std::string::npos) << output;
    EXPECT_NE(output.find("> frobnicate\n! unknown command: frobnicate (help lists them)\n> quit"),
              std::string::npos)
        << output;
}

// A sort menu whose items are padded and marked with an arrow, as the home screen's are, and an alert whose
// button has two words: both are found by their words, typed without quotes.
TEST_F(DeviceNamesTest, MenuItemsAndAlertButtonsAreFoundByTheirWords) {
    std::vector<std::string> chosen;
    const auto choose = [&chosen](UIAction& action) { chosen.push_back(action.title); };
    // The titles carry padding and an arrow, and the chosen action's title is recorded exactly as
    // stored.
    screen->navigationItem().setRightBarButtonItem(UIBarButtonItem::initWithTitle(
        "Sort", nullptr,
        UIMenu::menuWithChildren({UIAction::actionWithTitle("Name   \u2191 ", nullptr, "", choose),
                                  UIAction::actionWithTitle("Date Created   ", nullptr, "", choose)})));
    // "Name" finds the arrowed item. The quoted "Date   Created" with extra blanks finds "Date
    // Created   ". "Nam" is only a prefix and is refused.
    const std::string output =
        run("tap Sort\nmenu Name\ntap Sort\nmenu \"Date   Created\"\ntap Sort\nmenu Nam\nquit\n", Echo::on);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Name   \u2191 ", "Date Created   "})) << output;
    EXPECT_NE(output.find("> menu Nam\n! the menu has no item Nam\n"), std::string::npos) << output;

    bool moved = false;
    auto alert = UIAlertController::alertControllerWithTitle("Move", "", UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("Move File", UIAlertActionStyle::defaultStyle,
                                                    [&moved](UIAlertAction&) { moved = true; }));
    // Presented straight on the shown screen, so the second run starts with the alert already up.
    screen->presentViewController(alert, false);
    // The button "Move File" is named by its two words without quotes.
    const std::string answered = run("alert Move File\nquit\n", Echo::on);
    EXPECT_TRUE(moved) << answered;
}

// A screen whose edit bar lies slid out to the left, as the home screen parks it, beside a bar in view.
class SlidBarScreen : public UIViewController {
  public:
    void viewDidLoad() override {
        setTitle("Bars");
        const CGFloat width = view()->bounds().width();
        // Placed at x = -width with the same width, so the whole bar lies left of the view.
        parked = std::make_shared<UIView>(CGRectMake(-width, 600, width, 70));
        shown = std::make_shared<UIView>(CGRectMake(0, 600, width, 70));
        // Each button's identifier doubles as its title, and both buttons press the same counter.
        for (const auto& [bar, identifier] :
             {std::pair{parked, "bars.delete"}, std::pair{shown, "bars.record"}}) {
            auto button = UIButton::buttonWithType(UIButtonType::system);
            button->setFrame(CGRectMake(10, 10, 80, 50));
            button->setTitle(identifier, UIControlStateNormal);
            button->accessibilityIdentifier = identifier;
            button->addTarget(sharedAs<SlidBarScreen>(), &SlidBarScreen::pressed,
                              "pressed:", UIControlEventTouchUpInside);
            bar->addSubview(button);
            view()->addSubview(bar);
        }
    }
    void pressed() { ++presses; }
    std::shared_ptr<UIView> parked;
    std::shared_ptr<UIView> shown;
    int presses = 0;
};

class DeviceSlidBarTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        show(screen);
    }
    std::shared_ptr<SlidBarScreen> screen = std::make_shared<SlidBarScreen>();
};

TEST_F(DeviceSlidBarTest, ButtonsOfABarSlidOutOfViewAreNeitherPrintedNorTapped) {
    // The parked bar's button is refused as absent, while the bar in view is tapped normally.
    const std::string output = run("tap bars.delete\ntap bars.record\nquit\n", Echo::on);
    EXPECT_NE(output.find("> tap bars.delete\n! nothing on screen is called bars.delete\n"),
              std::string::npos)
        << output;
    // The parked button does not appear in the printed screen either.
    EXPECT_EQ(output.find("(bars.delete)"), std::string::npos) << output;
    EXPECT_NE(output.find("button [bars.record] (bars.record)"), std::string::npos) << output;
    EXPECT_EQ(screen->presses, 1) << "only the bar in view was pressed";

    // Slides the parked bar onto the visible one's frame without showing the screen again. The
    // next run then sees and presses it.
    screen->parked->setFrame(CGRectMake(0, 600, screen->view()->bounds().width(), 70));
    const std::string slidIn = run("tap bars.delete\nquit\n");
    EXPECT_NE(slidIn.find("button [bars.delete] (bars.delete)"), std::string::npos) << slidIn;
    EXPECT_EQ(screen->presses, 2) << "once slid in, it is pressed";
}

} // namespace

namespace {
// A screen of notes, whose field shows what is typed and is labelled as the sign-in form's password is.
class NotesScreen : public UIViewController {
  public:
    // The field shows its text in clear, yet carries the label "Password". The cases below use
    // this to check that the echo still hides text typed to that name.
    void viewDidLoad() override {
        setTitle("Notes");
        auto field = std::make_shared<UITextField>();
        field->accessibilityIdentifier = "notes.text";
        field->accessibilityLabel = "Password";
        view()->addSubview(field);
    }
};

// A sign-in form: a user name shown as typed, a password shown as stars; it goes on to the notes, and it asks
// in an alert with a name and a PIN field.
class SignInScreen : public UIViewController {
  public:
    void viewDidLoad() override {
        setTitle("Sign In");
        // Only form.password hides its text. Each field can be named by its identifier or by its
        // label "User" or "Password".
        for (const auto& [identifier, secure] :
             {std::pair{"form.user", false}, std::pair{"form.password", true}}) {
            auto field = std::make_shared<UITextField>();
            field->accessibilityIdentifier = identifier;
            field->accessibilityLabel = secure ? "Password" : "User";
            field->secureTextEntry = secure;
            view()->addSubview(field);
        }
        button("form.next", &SignInScreen::next);
        button("form.ask", &SignInScreen::ask);
    }

  private:
    // The identifier serves as the button's title, its accessibility identifier and its action
    // name.
    void button(const char* identifier, void (SignInScreen::*action)()) {
        auto made = UIButton::buttonWithType(UIButtonType::system);
        made->setTitle(identifier, UIControlStateNormal);
        made->accessibilityIdentifier = identifier;
        made->addTarget(sharedAs<SignInScreen>(), action, identifier, UIControlEventTouchUpInside);
        view()->addSubview(made);
    }
    void next() { navigationController()->pushViewController(std::make_shared<NotesScreen>(), false); }
    // The alert adds a plain "Name" field, a hidden "PIN" field, and an "OK" that only closes it.
    void ask() {
        auto alert = UIAlertController::alertControllerWithTitle("Server", "", UIAlertControllerStyle::alert);
        alert->addTextFieldWithConfigurationHandler([](UITextField& field) { field.placeholder = "Name"; });
        alert->addTextFieldWithConfigurationHandler([](UITextField& field) {
            field.placeholder = "PIN";
            field.secureTextEntry = true;
        });
        alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle, nullptr));
        presentViewController(alert, false);
    }
};

// A start screen that opens the sign-in form.
class StartScreen : public UIViewController {
  public:
    void viewDidLoad() override {
        setTitle("Start");
        auto open = UIButton::buttonWithType(UIButtonType::system);
        open->setTitle("Sign in", UIControlStateNormal);
        open->accessibilityIdentifier = "start.signIn";
        open->addTarget(sharedAs<StartScreen>(), &StartScreen::signIn, "signIn", UIControlEventTouchUpInside);
        view()->addSubview(open);
    }
    // Pushes the sign-in form without animation, so it is on screen by the next command.
    void signIn() { navigationController()->pushViewController(std::make_shared<SignInScreen>(), false); }
};
} // namespace

// What is typed shows in the echo, and in a refused step's name, only where it lands in a field that shows
// it and at a name that was never a password field's: a password typed where the form is not (closed, gone
// on, under an alert, misspelled) shows as stars, as does one on a line too long to run.
TEST_F(DeviceTest, TypingIsEchoedAndNamedInClearOnlyWhereItIsShown) {
    // Long enough that a line containing it is refused as too long to run.
    const std::string tooLong(70'000, 'x');
    struct Case {
        const char* what;
        std::string lines; // after the form is opened
        std::string echo;  // the type line's echo
        bool refused;
        bool screenShowsIt; // the field typed into shows the text
    };
    // Worked case for a long line: "type form.password " is 19 characters, so the echo keeps those
    // and fills the rest of a 60-character head with 41 stars and "...". For form.user the head
    // "type form.user " is 15 characters, leaving 45 x's.
    const Case cases[] = {
        {"a field that shows its text", "type form.user s3cret", "> type form.user s3cret\n", false, true},
        {"the password field on screen", "type form.password s3cret", "> type form.password ******\n", false,
         false},
        {"the password field by its label", "type Password s3cret", "> type Password ******\n", false, false},
        {"a misspelled name", "type form.pasword s3cret", "> type form.pasword ******\n", true, false},
        {"a form closed by back", "type form.user anna\nback\ntype form.password s3cret",
         "> type form.password ******\n", true, false},
        {"a screen that moved on, a shown field of the password's label",
         "tap form.next\ntype Password s3cret", "> type Password ******\n", false, true},
        {"the form under an alert", "tap form.ask\ntype form.password s3cret",
         "> type form.password ******\n", true, false},
        {"an alert's password field", "tap form.ask\ntype PIN s3cret", "> type PIN ******\n", false, false},
        {"an alert's password field once the alert is gone", "tap form.ask\nalert OK\ntype PIN s3cret",
         "> type PIN ******\n", true, false},
        {"a line too long to run", "type form.password s3cret" + tooLong,
         "> type form.password " + std::string(60 - 19, '*') + "...\n", true, false},
        {"a line too long to run, for a field that shows its text", "type form.user " + tooLong,
         "> type form.user " + std::string(60 - 15, 'x') + "...\n", true, false},
    };
    // Each case shows a new start screen and runs a new device, which first taps into the sign-in
    // form.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        show(std::make_shared<StartScreen>());
        auto input = std::make_shared<std::istringstream>("tap start.signIn\n" + test.lines + "\nquit\n");
        std::ostringstream output;
        Device device(input, output);
        device.setEchoCommands(true);
        device.run();
        const std::string printed = output.str();
        EXPECT_NE(printed.find(test.echo), std::string::npos) << printed;
        // Where the typed-into field hides its text, the secret must not appear anywhere in the
        // output, refused or not.
        if (!test.screenShowsIt) {
            EXPECT_EQ(printed.find("s3cret"), std::string::npos) << printed;
        }
        ASSERT_EQ(device.firstRefusedStep().has_value(), test.refused) << printed;
        if (test.refused) {
            EXPECT_EQ(device.firstRefusedStep()->find("s3cret"), std::string::npos)
                << *device.firstRefusedStep();
            // A refused line is named by its beginning, so its recorded name stays under 100
            // characters.
            EXPECT_LT(device.firstRefusedStep()->size(), 100U) << "a too long line is named by its beginning";
        }
        // Across all cases, no quote of the long line reaches 100 x's.
        EXPECT_EQ(printed.find(std::string(100, 'x')), std::string::npos)
            << "a too long line is quoted short";
    }
}

class DeviceSecureEchoTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        show(std::make_shared<SignInScreen>());
    }
};

// The echo, and a refused step's name, hide what the field hides: as many stars as the field then shows.
TEST_F(DeviceSecureEchoTest, WhatIsTypedIntoAFieldShownAsStarsIsEchoedAsStars) {
    // The quoted "s3cret word" is 11 characters and echoes as 11 stars. The unquoted "hidden too"
    // is 10 characters including the blank, and echoes as 10 stars.
    auto input = std::make_shared<std::istringstream>(
        "type form.user anna\ntype form.password \"s3cret word\"\ntype form.password hidden "
        "too\nquit\n");
    std::ostringstream output;
    Device device(input, output);
    device.setEchoCommands(true);
    device.run();
    const std::string printed = output.str();
    EXPECT_NE(printed.find("> type form.user anna\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("> type form.password ***********\n"), std::string::npos) << printed;
    // The third line is expected to be refused, yet its echo still shows only stars.
    EXPECT_NE(printed.find("> type form.password **********\n"), std::string::npos) << "refused, yet hidden\n"
                                                                                    << printed;
    EXPECT_EQ(printed.find("s3cret"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("hidden"), std::string::npos) << printed;
    ASSERT_TRUE(device.firstRefusedStep()) << printed;
    // The recorded name of the refused line hides the text as well.
    EXPECT_EQ(device.firstRefusedStep()->find("hidden"), std::string::npos) << *device.firstRefusedStep();
}
