#include "platform/audio/Mp3FrameWalk.h"

#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<Mp3Frame> framesOf(const std::string& path, std::int64_t first, bool* walked) {
    std::vector<Mp3Frame> frames;
    *walked = walkMp3Frames(path, first, [&](const Mp3Frame& frame) {
        frames.push_back(frame);
        return true;
    });
    return frames;
}

TEST(Mp3FrameWalkTest, FramesLaidEndToEndAreTheFramesFfprobeFinds) {
    TemporaryFolder folder;
    const std::string path = folder.file("tone.mp3");
    makeAudioFile(path, squareWave(0.5), 2.0, 16000, 2, "-b:a 160k -write_xing 0");
    const auto packets = probedPackets(path);
    ASSERT_FALSE(packets.empty());
    bool walked = false;
    const auto frames = framesOf(path, packets.front().position, &walked);
    EXPECT_TRUE(walked);
    ASSERT_EQ(frames.size(), packets.size());
    for (std::size_t index = 0; index < frames.size(); ++index)
        ASSERT_EQ(frames[index].position, packets[index].position) << index;
    EXPECT_EQ(frames.front().samples, 576);
    EXPECT_EQ(frames.front().sampleRate, 16000);
}

// Anything but frames to the very end stops the walk with a failure.
TEST(Mp3FrameWalkTest, AnythingElseWhereAFrameShouldStartFailsTheWalk) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("whole.mp3"), squareWave(0.5), 1.0, 16000, 1,
                  "-b:a 32k -write_xing 0 -id3v2_version 0");
    const std::string whole = readTextFile(folder.file("whole.mp3"));
    writeTextFile(folder.file("id3v1.mp3"), whole + "TAG" + std::string(125, ' '));
    writeTextFile(folder.file("cut.mp3"), whole.substr(0, whole.size() - 10));
    writeTextFile(folder.file("junk.mp3"),
                  whole.substr(0, 1000) + std::string(500, 'x') + whole.substr(1000));
    writeTextFile(folder.file("layer2.mp3"), std::string("\xFF\xFD\x90\x00", 4) + std::string(400, '\0'));
    for (const char* name : {"id3v1.mp3", "cut.mp3", "junk.mp3", "layer2.mp3", "missing.mp3"}) {
        bool walked = true;
        framesOf(folder.file(name), 0, &walked);
        EXPECT_FALSE(walked) << name;
    }
    EXPECT_FALSE(walkMp3Frames(folder.file("whole.mp3"), 0, [](const Mp3Frame&) { return false; }));
    bool walked = false;
    EXPECT_FALSE(framesOf(folder.file("whole.mp3"), 0, &walked).empty());
    EXPECT_TRUE(walked);
}

} // namespace
