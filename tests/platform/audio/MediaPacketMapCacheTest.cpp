#include "platform/audio/MediaPacketMapCache.h"

#include "platform/audio/MediaDecoder.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

std::shared_ptr<const MediaPacketMap> mapOf(const std::string& path) {
    auto map = MediaPacketMapCache::shared().mapOf(path);
    EXPECT_TRUE(map) << path;
    return map ? *map : nullptr;
}

TEST(MediaPacketMapCacheTest, AnUnchangedFileIsMappedOnce) {
    TemporaryFolder folder;
    const std::string path = folder.file("tone.mp3");
    makeAudioFile(path, squareWave(0.5), 2.0, 16000, 1, "-b:a 32k");
    const auto first = mapOf(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(mapOf(path), first);
    auto direct = MediaDecoder::mapPackets(path);
    ASSERT_TRUE(direct);
    EXPECT_EQ(first->seconds(), direct->seconds());
    EXPECT_EQ(first->entries.size(), direct->entries.size());
}

// The home row's duration, the player and the waveform ask for one file at once: one of them maps it, the
// others wait for that map.
TEST(MediaPacketMapCacheTest, AFileAskedForFromSeveralThreadsAtOnceIsMappedOnce) {
    TemporaryFolder folder;
    const std::string path = folder.file("long.mp3");
    makeAudioFile(path, squareWave(0.5), 120.0, 16000, 1, "-b:a 32k");
    std::vector<std::shared_ptr<const MediaPacketMap>> maps(4);
    std::vector<std::thread> askers;
    for (auto& map : maps)
        askers.emplace_back([&map, &path] { map = mapOf(path); });
    for (auto& asker : askers)
        asker.join();
    ASSERT_TRUE(maps.front());
    for (const auto& map : maps)
        EXPECT_EQ(map, maps.front());
    auto measured = MediaDecoder::measureDuration(path);
    ASSERT_TRUE(measured);
    EXPECT_EQ(*measured, maps.front()->seconds());
    EXPECT_EQ(mapOf(path), maps.front()) << "the duration was measured from the map kept";
}

// A recording continued in place grows: the map of what it holds now, with the new length.
TEST(MediaPacketMapCacheTest, AFileChangedInPlaceIsMappedAgain) {
    TemporaryFolder folder;
    const std::string path = folder.file("continued.mp3");
    makeAudioFile(path, squareWave(0.5), 2.0, 16000, 1, "-b:a 32k -write_xing 0");
    makeAudioFile(folder.file("more.mp3"), squareWave(0.5), 3.0, 16000, 1, "-b:a 32k -write_xing 0");
    const auto before = mapOf(path);
    ASSERT_TRUE(before);
    std::ofstream(path, std::ios::binary | std::ios::app)
        << std::ifstream(folder.file("more.mp3"), std::ios::binary).rdbuf();
    const auto after = mapOf(path);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_NEAR(after->seconds(), 5.0, 0.2);
}

TEST(MediaPacketMapCacheTest, AFailureIsNotKept) {
    TemporaryFolder folder;
    const std::string path = folder.file("later.mp3");
    EXPECT_FALSE(MediaPacketMapCache::shared().mapOf(path));
    makeAudioFile(path, squareWave(0.5), 1.0, 16000, 1, "-b:a 32k");
    EXPECT_TRUE(mapOf(path));
}

TEST(MediaPacketMapCacheTest, OnlyTheMapsAskedForLastAreKept) {
    TemporaryFolder folder;
    const std::string first = folder.file("first.mp3");
    makeAudioFile(first, squareWave(0.5), 1.0, 16000, 1, "-b:a 32k");
    const auto kept = mapOf(first);
    for (int other = 0; other < 16; ++other) {
        const std::string path = folder.file("other" + std::to_string(other) + ".mp3");
        std::filesystem::copy_file(first, path);
        ASSERT_TRUE(mapOf(path));
    }
    EXPECT_NE(mapOf(first), kept);
}

} // namespace
