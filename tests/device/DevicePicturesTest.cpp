/*
 * Checks that drawn pictures print as one line of block characters, that the snapshot command
 * writes the window as a PNG and refuses unsafe paths, and that rulers, the live waveform, the
 * level meter and rings each print as their own lines. pictureLine is tested directly on alpha
 * values built by bars. The other tests show a view controller through DeviceTest::show in SetUp,
 * run a script of commands with run, and search the printed output.
 */
#include "device/DeviceTestSupport.h"
#include "device/PictureLine.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/graphics/CAShapeLayer.h"
#include "platform/graphics/PNGDecoding.h"
#include "platform/uikit/CATextLayer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "support/TemporaryFolder.h"
#include "waveform/WaveformLiveView.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// A picture 4 pixels a column wide: a column of ink as tall as its height in the list.
std::vector<std::uint8_t> bars(const std::vector<int>& heights, int height) {
    // Each height fills a column 4 pixels wide, centred vertically. For a height of 16 and tall 2,
    // the inked rows are 7 and 8. Only the alpha channel is set.
    const int width = static_cast<int>(heights.size()) * 4;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    for (int x = 0; x < width; ++x) {
        const int tall = heights[static_cast<std::size_t>(x / 4)];
        for (int y = (height - tall) / 2; y < (height - tall) / 2 + tall; ++y)
            rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = 255;
    }
    return rgba;
}

// The pixel reader passes pictureLine only the alpha byte, so ink is judged by opacity alone.
std::string line(const std::vector<std::uint8_t>& rgba, int width, int height, int columns) {
    return pictureLine(width, height, columns,
                       [&](int x, int y) { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; });
}

TEST(PictureLineTest, EachSliceIsAsTallAsItsInk) {
    const auto picture = bars({0, 2, 8, 16, 4}, 16);
    // Five columns over bars of 0, 2, 8, 16 and 4 out of 16 give one block each, and the empty
    // column prints as a space.
    EXPECT_EQ(line(picture, 20, 16, 5), " ▁▄█▂");
    EXPECT_EQ(line(picture, 20, 16, 1), "█") << "one slice takes the tallest ink";
    // A width of 390 gives 49 columns, a tiny width still gives 1, and a large width stops at 60.
    EXPECT_EQ(pictureColumns(390), 49);
    EXPECT_EQ(pictureColumns(2), 1);
    EXPECT_EQ(pictureColumns(5000), 60);
}

// A screen showing a drawn waveform image.
class WaveformScreen : public UIViewController {
  public:
    void viewDidLoad() override {
        setTitle("Player");
        // The 20×16 image is shown in a 40×16 frame at y 100, and it prints as ▁▄█▄▁.
        auto image = std::make_shared<UIImage>(CGSize{20, 16}, 1, bars({2, 8, 16, 8, 2}, 16));
        picture = std::make_shared<UIImageView>(CGRectMake(0, 100, 40, 16), image);
        picture->accessibilityIdentifier = "player.waveform";
        view()->addSubview(picture);
    }
    std::shared_ptr<UIImageView> picture;
};

class DevicePicturesTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        show(screen);
    }
    std::shared_ptr<WaveformScreen> screen = std::make_shared<WaveformScreen>();
    TemporaryFolder folder;
};

TEST_F(DevicePicturesTest, ADrawnPicturePrintsAsALineAndSnapshotWritesTheWindow) {
    const std::string path = folder.file("the screen.png");
    // Echo::on repeats each command after "> ", and the snapshot then confirms with its own line.
    const std::string output = run("snapshot " + path + "\nquit\n", Echo::on);
    EXPECT_NE(output.find("picture ▁▄█▄▁ (player.waveform)\n"), std::string::npos) << output;
    EXPECT_NE(output.find("> snapshot " + path + "\nsnapshot " + path + "\n"), std::string::npos) << output;
    std::ifstream file(path, std::ios::binary);
    const Data bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto picture = imageWithPNGData(bytes);
    ASSERT_TRUE(picture) << "a PNG file";
    EXPECT_EQ(picture->size().width, window->bounds().size.width);
    EXPECT_EQ(picture->size().height, window->bounds().size.height);
    const auto& rgba = picture->pixels();
    const auto width = static_cast<std::size_t>(picture->size().width);
    // The point (20, 8) is the centre of the 40×16 view, inside the tallest bar. It is converted
    // to window coordinates to index the PNG's pixels.
    const CGPoint bar = screen->picture->convertPointToView(CGPoint{20, 8}, *window);
    const auto at = [&](CGFloat x, CGFloat y, int channel) {
        return rgba[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4 + channel];
    };
    EXPECT_EQ(at(bar.x, bar.y, 3), 255) << "the waveform's tallest bar in its place";
    EXPECT_EQ(at(bar.x, bar.y, 0), 0) << "drawn in black";
    // Twelve points up from window y 108 is y 96, above the view's top at 100, where the
    // background is not black.
    EXPECT_NE(at(bar.x, bar.y - 12, 0), 0) << "not above it";
}

// A picture never takes the place of a file, nor goes into the data folder, however the path gets there.
TEST_F(DevicePicturesTest, SnapshotNeverReplacesAFileOrWritesIntoTheDataFolder) {
    const std::string data = ApplicationHome::path();
    std::filesystem::create_directories(data + "/Documents");
    const std::string recording = data + "/Documents/Salary talk.mp3";
    const std::string keychain = data + "/Keychain/keychain.json";
    std::filesystem::create_directories(data + "/Keychain");
    std::ofstream(recording) << "the recording's frames";
    std::ofstream(keychain) << "{\"secrets\": 1}";
    const std::string outside = folder.file("kept.png");
    std::ofstream(outside) << "an earlier picture";
    std::filesystem::create_symlink(recording, folder.file("link.png"));
    std::filesystem::create_symlink(folder.file("nowhere.png"), folder.file("dangling.png"));
    std::filesystem::create_directory_symlink(data + "/Documents", folder.file("documents"));
    std::filesystem::create_directory(folder.file("sub"));

    // The refused paths are: files inside the data folder; new files there, reached directly,
    // through "..", or through a link to Documents; an existing outside file; a link to the
    // recording; a dangling link; a folder; and a path whose parent is missing.
    const std::vector<std::string> refused = {
        recording,
        keychain,
        data + "/Documents/new.png",
        data + "/new.png",
        data + "/Documents/../Keychain/new.png",
        folder.file("sub") + "/../documents/new.png",
        folder.file("documents") + "/new.png",
        outside,
        folder.file("link.png"),
        folder.file("dangling.png"),
        folder.file("sub"),
        folder.file("missing") + "/new.png",
    };
    std::string script;
    for (const auto& path : refused)
        script += "snapshot " + path + "\n";
    const std::string output = run(script + "quit\n", Echo::on);
    // Each refusal must come straight after its echoed command, starting with "! cannot write".
    for (const auto& path : refused)
        EXPECT_NE(output.find("> snapshot " + path + "\n! cannot write"), std::string::npos) << path << "\n"
                                                                                             << output;
    EXPECT_EQ(readTextFile(recording), "the recording's frames");
    EXPECT_EQ(readTextFile(keychain), "{\"secrets\": 1}");
    EXPECT_EQ(readTextFile(outside), "an earlier picture");
    // Following the dangling link would have created its target.
    EXPECT_FALSE(std::filesystem::exists(folder.file("nowhere.png")));
    EXPECT_FALSE(std::filesystem::exists(data + "/Documents/new.png"));
    EXPECT_FALSE(std::filesystem::exists(data + "/new.png"));
    EXPECT_FALSE(std::filesystem::exists(data + "/Keychain/new.png"));
}

// What a recording screen draws besides its waveform: a ruler of ticks and times scrolled part way into
// its strip, the live waveform with the level meter's newest value, a ring that turns and one that stands.
class DrawnPartsScreen : public UIViewController {
  public:
    // The ruler is 400 wide inside an 80-wide strip scrolled to x 100, so only x 100 to 180 shows.
    // That window holds the full tick at 100, the half tick at 150 and the "00:01" label, which
    // prints as "█     ▄    00:01".
    void viewDidLoad() override {
        setTitle("Recording");
        auto strip = std::make_shared<UIScrollView>();
        strip->setFrame(CGRectMake(0, 300, 80, 20));
        auto ruler = std::make_shared<UIView>(CGRectMake(0, 0, 400, 20));
        ruler->accessibilityIdentifier = "test.ruler";
        for (int second = 0; second < 4; ++second) {
            auto ticks = std::make_shared<CAShapeLayer>();
            ticks->path.addLine(CGPoint{100.0 * second, 0}, CGPoint{100.0 * second, 20});
            ticks->path.addLine(CGPoint{100.0 * second + 50, 0}, CGPoint{100.0 * second + 50, 10});
            ticks->strokeColor = UIColor::blackColor();
            // The tick layers have no fill, so only their strokes count as ink.
            ticks->fillColor.reset();
            ruler->layer().addSublayer(ticks);
            auto time = std::make_shared<CATextLayer>();
            time->string = "00:0" + std::to_string(second);
            time->frame = CGRect{{100.0 * second - 10, 10}, {20, 10}};
            ruler->layer().addSublayer(time);
        }
        strip->addSubview(ruler);
        strip->contentSize = ruler->frame().size;
        strip->setContentOffset(CGPoint{100, 0});
        view()->addSubview(strip);

        live = std::make_shared<WaveformLiveView>(CGRectMake(0, 100, 40, 20));
        live->accessibilityIdentifier = "test.live";
        view()->addSubview(live);

        for (const char* identifier : {"test.turning", "test.standing"}) {
            auto ring = std::make_shared<UIImageView>(CGRectMake(0, 400, 40, 40),
                                                      UIImage::systemImageNamed("circle"));
            ring->accessibilityIdentifier = identifier;
            view()->addSubview(ring);
            // Only the turning ring gets a rotation animation, and only it prints "turning ↻".
            if (std::string(identifier) == "test.turning")
                ring->layer().addAnimation(CABasicAnimation::animationWithKeyPath("transform.rotation.z"),
                                           "turn");
        }
    }
    std::shared_ptr<WaveformLiveView> live;
};

class DeviceDrawnPartsTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        show(screen);
    }
    std::shared_ptr<DrawnPartsScreen> screen = std::make_shared<DrawnPartsScreen>();
};

TEST_F(DeviceDrawnPartsTest, RulerLevelAndRingsPrintAsOneLineEach) {
    // The level line shows one minus the newest value. Here 0.25 prints 75%, which is 15 of the 20
    // cells.
    screen->live->add(std::vector<float>(40, 0.6f));
    screen->live->add(0.25f);
    const std::string output = run("quit\n");
    EXPECT_NE(output.find("picture █     ▄    00:01 (test.ruler)\n"), std::string::npos)
        << "the ticks and the time in the strip's window only" << output;
    EXPECT_NE(output.find("(test.live)\nlevel [███████████████     ] 75%\n"), std::string::npos)
        << "the newest value's line: 0 is the longest" << output;
    EXPECT_NE(output.find("image symbol:circle turning \u21bb (test.turning)\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("image symbol:circle (test.standing)\n"), std::string::npos) << output;
}

// The recording screen's live waveform fills a translucent background: silence, drawn as one-pixel ticks,
// prints as the lowest blocks, and louder values print taller, as the drawn layer holds them.
TEST_F(DeviceDrawnPartsTest, TheLiveWaveformPrintsItsInkNotItsFilledBackground) {
    // The translucent background fills the view but must not count as ink.
    screen->live->setConfiguration(
        screen->live->configuration().with({.backgroundColor = UIColor::lightTextColor()}));
    // Values of 0.98 print as the lowest blocks, and a level of 1 − 0.98 = 2% fills none of the 20
    // cells.
    screen->live->add(std::vector<float>(400, 0.98f));
    std::string output = run("quit\n");
    EXPECT_NE(output.find("picture ▁▁▁▁▁ (test.live)\nlevel [                    ] 2%\n"), std::string::npos)
        << "silence prints as silence\n"
        << output;

    screen->live->liveLayer().lastDrawTime = -1;
    // Values of 0.1 print full blocks, and a level of 90% fills 18 of the 20 cells.
    screen->live->add(std::vector<float>(400, 0.1f));
    output = run("quit\n");
    EXPECT_NE(output.find("picture █████ (test.live)\nlevel [██████████████████  ] 90%\n"), std::string::npos)
        << output;
}

} // namespace
