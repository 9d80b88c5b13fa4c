#include "device/Device.h"
#include "device/DeviceOptions.h"
#include "device/DeviceTestSupport.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

#include <gtest/gtest.h>
#include <sstream>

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
    std::istringstream input;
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

} // namespace
