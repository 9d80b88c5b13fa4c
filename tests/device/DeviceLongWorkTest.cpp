#include "device/Device.h"
#include "device/DeviceTestSupport.h"
#include "device/Typist.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIProgressView.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// Work on a global queue that stays busy until the test releases it.
class HeldWork {
  public:
    void hold() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return released_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

// "Upload" starts background work that reports 40% and then waits to be released; "Check" shows its
// answer a moment later, as a passcode's last digit does, and "Ask" a second later.
class UploadScreen : public UIViewController {
  public:
    explicit UploadScreen(std::shared_ptr<HeldWork> work) : work_(std::move(work)) {}
    void viewDidLoad() override {
        setTitle("Uploads");
        for (const auto& [title, action] :
             {std::pair{"Upload", &UploadScreen::upload}, std::pair{"Check", &UploadScreen::check},
              std::pair{"Ask", &UploadScreen::ask}}) {
            auto button = UIButton::buttonWithType(UIButtonType::system);
            button->setTitle(title, UIControlStateNormal);
            button->addTarget(sharedAs<UploadScreen>(), action, "tapped:", UIControlEventTouchUpInside);
            view()->addSubview(button);
        }
        bar = std::make_shared<UIProgressView>();
        view()->addSubview(bar);
        answer = std::make_shared<UILabel>();
        view()->addSubview(answer);
    }
    void upload() {
        std::weak_ptr<UploadScreen> weak = sharedAs<UploadScreen>();
        DispatchQueue::global().async([weak, work = work_] {
            DispatchQueue::main().async([weak] {
                if (auto self = weak.lock()) self->bar->setProgress(0.4f);
            });
            work->hold();
        });
    }
    void check() { answerAfter(0.2, "checked"); }
    // A prompt that comes a second later, as the rating prompt after its store lookup.
    void ask() { answerAfter(1, "asked"); }
    void answerAfter(double seconds, std::string text) {
        std::weak_ptr<UploadScreen> weak = sharedAs<UploadScreen>();
        DispatchQueue::main().asyncAfter(seconds, [weak, text] {
            if (auto self = weak.lock()) self->answer->text = text;
        });
    }
    std::shared_ptr<UIProgressView> bar;
    std::shared_ptr<UILabel> answer;

  private:
    std::shared_ptr<HeldWork> work_;
};

// "Block" holds the main thread as a synchronous request to a server that never answers would, until the
// process is asked to end (10 s at most), and says which came first.
class BlockingScreen : public UIViewController {
  public:
    void viewDidLoad() override {
        setTitle("Server");
        auto button = UIButton::buttonWithType(UIButtonType::system);
        button->setTitle("Block", UIControlStateNormal);
        button->addTarget(sharedAs<BlockingScreen>(), &BlockingScreen::block,
                          "tapped:", UIControlEventTouchUpInside);
        view()->addSubview(button);
        outcome = std::make_shared<UILabel>();
        view()->addSubview(outcome);
    }
    void block() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!TerminationRequest::requested() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        outcome->text = TerminationRequest::requested() ? "gave up" : "waited it out";
    }
    std::shared_ptr<UILabel> outcome;
};

class DeviceLongWorkTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        show(std::make_shared<UploadScreen>(work));
    }
    void TearDown() override {
        work->release();
        (void)DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(5));
        DeviceTest::TearDown();
    }
    // The device with the person at its terminal, echoing each line: what it printed.
    static std::string typedBy(Typist& person) {
        // The person outlives the run: the reader is handed the input unowned.
        Device device(std::shared_ptr<std::istream>(&person.input(), [](std::istream*) {}), person.output());
        device.setEchoCommands(true);
        device.setReadsAhead(true);
        device.run();
        return person.printed();
    }
    std::shared_ptr<HeldWork> work = std::make_shared<HeldWork>();
};

TEST_F(DeviceLongWorkTest, LongWorkPrintsItsProgressAndTypedScreenAndQuitActAtOnce) {
    // No line waits before screen and quit; the line after quit is never run.
    // Returns only through the quit read while the work was held.
    const std::string printed = runTyped("tap Upload\nscreen\nquit\ntap Check\n", Echo::on);
    const auto tapped = printed.find("> tap Upload\n");
    ASSERT_NE(tapped, std::string::npos) << printed;
    const auto progress = printed.find("progress 40%", tapped);
    const auto screen = printed.find("> screen\n== Uploads ==", tapped);
    EXPECT_NE(progress, std::string::npos) << printed;
    EXPECT_NE(screen, std::string::npos) << "screen is read during the work" << printed;
    EXPECT_NE(printed.find("> quit\n", screen), std::string::npos) << printed;
    EXPECT_EQ(printed.find("> tap Check"), std::string::npos) << "any other line waits for the work";
}

// Lines pasted at once run in their order, a screen read during long work at once, and a quit behind held
// lines in its turn: a pasted session ends where it says.
TEST_F(DeviceLongWorkTest, APastedSessionRunsInOrderThroughLongWorkToItsQuit) {
    const std::string printed = runTyped("wait 0.3\nscreen\ntap Check\nquit\n", Echo::on);
    const auto waited = printed.find("> wait 0.3\n");
    const auto screen = printed.find("> screen\n== Uploads ==", waited);
    const auto tapped = printed.find("> tap Check\n", screen);
    const auto checked = printed.find("label \"checked\"", tapped);
    const auto quit = printed.find("> quit\n", checked);
    EXPECT_NE(waited, std::string::npos) << printed;
    EXPECT_NE(screen, std::string::npos) << printed;
    EXPECT_NE(tapped, std::string::npos) << printed;
    EXPECT_NE(checked, std::string::npos) << printed;
    EXPECT_NE(quit, std::string::npos) << "the quit waits for the lines before it" << printed;
}

TEST_F(DeviceLongWorkTest, WhatAShortTimerBringsIsPrintedWithTheTouch) {
    const std::string output = run("tap Check\nquit\n", Echo::on);
    const auto tapped = output.find("> tap Check\n");
    ASSERT_NE(tapped, std::string::npos) << output;
    const auto shown = output.find("label \"checked\"", tapped);
    EXPECT_NE(shown, std::string::npos) << output;
    EXPECT_LT(shown, output.find("> quit")) << output;
}

TEST_F(DeviceLongWorkTest, TypedInputSeesWhatComesBetweenCommandsOnceItHoldsStill) {
    Typist person({{"== Uploads ==", "tap Ask"}, {"label \"asked\"", "quit"}});
    const std::string printed = typedBy(person);
    const auto tapped = printed.find("> tap Ask\n== Uploads ==");
    ASSERT_NE(tapped, std::string::npos) << printed;
    const auto answered = printed.find("label \"asked\"", tapped);
    ASSERT_NE(answered, std::string::npos) << "printed without a command" << printed;
    const auto printedAgain = printed.rfind("== Uploads ==", answered);
    EXPECT_GT(printedAgain, tapped) << "the whole screen, after the touch's own print" << printed;
    EXPECT_EQ(printed.find("== Uploads ==", answered), std::string::npos) << "once" << printed;
}

// A line typed while long work runs runs as soon as the work has ended, though the person types nothing
// more until it has printed.
TEST_F(DeviceLongWorkTest, ALineTypedDuringLongWorkRunsWhenItEndsThoughNothingMoreIsTyped) {
    Typist person({{"", "wait 0.3"}, {"", "help"}, {"wait SECONDS", "quit"}});
    const std::string printed = typedBy(person);
    const auto help = printed.find("> help\n");
    ASSERT_NE(help, std::string::npos) << printed;
    EXPECT_NE(printed.find("wait SECONDS", help), std::string::npos) << printed;
    EXPECT_NE(printed.find("> quit\n", help), std::string::npos) << "the help waited for more input\n"
                                                                 << printed;
}

// A quit typed while a command holds the main thread on a server ends that wait, and comes next.
TEST_F(DeviceLongWorkTest, AQuitTypedWhileACommandWaitsOnAServerEndsTheWaitAndComesNext) {
    show(std::make_shared<BlockingScreen>());
    Typist person({{"", "tap Block"}, {"> tap Block", "quit"}});
    const std::string printed = typedBy(person);
    const auto gaveUp = printed.find("label \"gave up\"");
    EXPECT_NE(gaveUp, std::string::npos) << printed;
    EXPECT_NE(printed.find("> quit\n", gaveUp), std::string::npos) << printed;
}

// A blank line (Enter pressed at a device that seems stuck) holds nothing up: a quit typed after it ends
// a wait on a server that holds the main thread, or long work, at once.
TEST_F(DeviceLongWorkTest, AQuitTypedAfterABlankLineStillActsAtOnce) {
    struct Case {
        const char* work;
        const char* echoed;
        const char* notPrinted; // what only the work run to its end prints
    };
    // (The wait's timer outlives its device, so the wait comes last.)
    for (const auto& [work, echoed, notPrinted] : {Case{"tap Block", "> tap Block\n", "waited it out"},
                                                   Case{"wait 5", "> wait 5\n", "== Uploads =="}}) {
        SCOPED_TRACE(work);
        TerminationRequest::withdrawForTesting();
        if (std::string(work) == "tap Block") {
            show(std::make_shared<BlockingScreen>());
        } else {
            show(std::make_shared<UploadScreen>(this->work));
        }
        Typist person({{"", work}, {echoed, ""}, {"", "  "}, {"", "quit"}});
        const std::string printed = typedBy(person);
        const auto started = printed.find(echoed);
        ASSERT_NE(started, std::string::npos) << printed;
        EXPECT_NE(printed.find("> quit\n", started), std::string::npos) << printed;
        EXPECT_EQ(printed.find(notPrinted, started), std::string::npos) << "the quit waited for the work\n"
                                                                        << printed;
    }
}

} // namespace
