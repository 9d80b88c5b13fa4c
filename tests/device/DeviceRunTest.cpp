#include "device/Device.h"
#include "device/DeviceOptions.h"
#include "device/DeviceTestSupport.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A list whose rows arrive through the main queue, two turns after the screen appears (as the home
// screen's do); it writes down the rows tapped.
class LateListScreen : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
  public:
    void viewDidLoad() override {
        setTitle("Late list");
        table = std::make_shared<UITableView>(view()->bounds());
        table->dataSource = sharedAs<LateListScreen>();
        table->delegate = sharedAs<LateListScreen>();
        view()->addSubview(table);
        auto label = std::make_shared<UILabel>();
        label->text = "title \x1b]0;pwned\x07 and\nmore";
        view()->addSubview(label);
    }
    void viewWillAppear(bool) override {
        std::weak_ptr<LateListScreen> weak = sharedAs<LateListScreen>();
        DispatchQueue::main().async([weak] {
            DispatchQueue::main().async([weak] {
                if (auto self = weak.lock()) {
                    self->names = {"first", "second"};
                    self->table->reloadData();
                }
            });
        });
    }
    int numberOfRowsInSection(UITableView&, int) override { return static_cast<int>(names.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const IndexPath& path) override {
        auto cell = std::make_shared<UITableViewCell>();
        cell->textLabel()->text = names[static_cast<std::size_t>(path.row)];
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView&, const IndexPath& path) override { tapped.push_back(path); }

    std::shared_ptr<UITableView> table;
    std::vector<std::string> names;
    std::vector<IndexPath> tapped;
};

class DeviceRunTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        show(screen);
    }
    std::shared_ptr<LateListScreen> screen = std::make_shared<LateListScreen>();
};

TEST_F(DeviceRunTest, FirstScreenShowsWhatTheQueuedWorkMadeBeforeAnyCommand) {
    const std::string output = run("quit\n");
    EXPECT_EQ(output.find("== Late list ==\ntable\n   row 0 0: first\n   row 0 1: second\n"), 0u) << output;
}

TEST_F(DeviceRunTest, WaitsThatNeverEndOrLastMoreThanADayAreRefusedAtOnce) {
    const std::string output =
        run("wait inf\nwait 1e300\nwait nan\nwait -1\nwait 86401\nwait 0\nquit\n", Echo::on);
    std::size_t refusals = 0;
    for (auto at = output.find("! wait takes"); at != std::string::npos;
         at = output.find("! wait takes", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 5u) << output;
    EXPECT_NE(output.find("> wait 0\n== Late list =="), std::string::npos) << "a wait of 0 prints the screen";
}

TEST_F(DeviceRunTest, RowNumbersThatDoNotFitAreRefusedNotWrapped) {
    const std::string output = run("row 4294967296 4294967297\nrow 0 1x\nrow -0 1\nquit\n", Echo::on);
    EXPECT_NE(output.find("> row 4294967296 4294967297\n! rows are numbered"), std::string::npos) << output;
    EXPECT_NE(output.find("> row 0 1x\n! rows are numbered"), std::string::npos);
    EXPECT_EQ(screen->tapped, (std::vector<IndexPath>{{1, 0}})) << "only row 0 1 was tapped";
}

TEST_F(DeviceRunTest, ShownTextsErrorsAndEchoedLinesCannotSteerTheTerminal) {
    const std::string output = run("tap \x1b[2J\x1b[H\nquit\n", Echo::on);
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "no raw escape character";
    EXPECT_NE(output.find("label \"title \\e]0;pwned\\x07 and\\nmore\""), std::string::npos) << output;
    EXPECT_NE(output.find("> tap \\e[2J\\e[H\n! nothing on screen is called \\e[2J\\e[H\n"),
              std::string::npos);
}

TEST_F(DeviceRunTest, EveryCommandIsNamedInTheHelp) {
    auto input = std::make_shared<std::istringstream>();
    std::ostringstream output;
    Device device(input, output);
    std::istringstream commands(device.interpreter().helpText());
    std::string line;
    std::getline(commands, line); // "Commands:"
    int count = 0;
    while (std::getline(commands, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        EXPECT_NE(deviceUsage().find("  " + name + " "), std::string::npos)
            << name << " is missing from --help";
        ++count;
    }
    EXPECT_GE(count, 17);
}

// A terminal at which "quit" is typed, and then nothing until the test lets the input end; it writes down
// the thread that reads it.
class HeldOpenInput : public std::streambuf {
  public:
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    pid_t reader() {
        std::lock_guard lock(mutex_);
        return reader_;
    }
    // True once the reader waits for keys after the quit (within the limit).
    bool waitUntilReaderBlocked(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return blocked_; });
    }

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        std::unique_lock lock(mutex_);
        reader_ = ::gettid();
        if (!typed_) {
            typed_ = true;
            setg(quit_.data(), quit_.data(), quit_.data() + quit_.size());
            return traits_type::to_int_type(*gptr());
        }
        blocked_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return ended_; });
        return traits_type::eof();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string quit_ = "quit\n";
    bool typed_ = false;
    bool ended_ = false;
    bool blocked_ = false;
    pid_t reader_ = 0;
};

// The reader, still blocked on the terminal when the run ends, ends later (its input ends while the process
// still runs): it must need no join, or ThreadSanitizer calls it a leaked thread as the process exits.
TEST_F(DeviceRunTest, AReaderLeftBlockedAfterQuitNeedsNoJoinWhenItsInputEndsLater) {
    // The keys are kept for the process's life: the reader may still read them after the test. The stream is
    // the reader's own.
    static auto* keys = new HeldOpenInput;
    std::ostringstream output;
    // The quit runs once the reader, reading ahead, waits for the next key: else it may see the quit first
    // and end before the run does.
    bool blockedBeforeQuit = false;
    RunLoop::main().post([&] { blockedBeforeQuit = keys->waitUntilReaderBlocked(std::chrono::seconds(30)); });
    {
        Device device(std::make_shared<std::istream>(keys), output);
        device.setReadsAhead(true);
        EXPECT_EQ(device.run(), 0);
    }
    ASSERT_TRUE(blockedBeforeQuit);
    const pid_t reader = keys->reader();
    ASSERT_NE(reader, 0);
    const auto task = std::filesystem::path("/proc/self/task") / std::to_string(reader);
    ASSERT_TRUE(std::filesystem::exists(task)) << "the reader was waited for after the quit";
    keys->end();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists(task) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(std::filesystem::exists(task)) << "the reader did not end once its input ended";
}

} // namespace
