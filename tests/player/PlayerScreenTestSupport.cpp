#include "player/PlayerScreenTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/CAShapeLayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStoryboard.h"
#include "player/PlayerScene.h"

#include <algorithm>

void PlayerScreenTest::SetUp() {
    DataFolderTest::SetUp();
    static const bool registered = (registerPlayerScene(), true);
    (void)registered;
}

std::shared_ptr<PlayerViewController> PlayerScreenTest::show(const std::vector<std::string>& paths,
                                                             std::int64_t index) {
    auto root = std::make_shared<UIViewController>();
    driver.show(root, ScreenDriver::Wrapping::navigationController);
    navigation = root->navigationController();
    player = std::dynamic_pointer_cast<PlayerViewController>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier(
            "PlayerViewController"));
    std::vector<std::shared_ptr<File>> records;
    for (const auto& path : paths)
        records.push_back(std::make_shared<File>(URL::fileURLWithPath(path)));
    player->setRecords(records);
    player->setCurrentIndex(index);
    navigation->pushViewController(player, true);
    driver.settle();
    return player;
}

testing::AssertionResult PlayerScreenTest::waitForWaveform() {
    if (RunLoop::main().runUntil([this] { return player->waveformImageView->image != nullptr; }, 20))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no waveform image arrived";
}

double PlayerScreenTest::playedFraction() const {
    const auto mask =
        std::dynamic_pointer_cast<CAShapeLayer>(player->playbackWaveformImageView->layer().mask);
    if (!mask || mask->path.subpaths().empty()) return -1;
    double right = 0;
    for (const auto& point : mask->path.subpaths().front().points)
        right = std::max(right, point.x);
    return right / player->playbackWaveformImageView->bounds().width();
}

std::string PlayerScreenTest::text(const std::string& identifier) {
    auto label = driver.find<UILabel>(identifier);
    return label ? label->text : "(no label " + identifier + ")";
}
