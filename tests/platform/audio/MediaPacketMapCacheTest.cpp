#include "platform/audio/MediaPacketMapCache.h"

#include "platform/audio/MediaDecoder.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>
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

// Whether the thread is asleep (blocked), as /proc tells it.
bool isAsleep(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// The home row's duration, the player and the waveform ask for one file at once: one of them maps it, the
// others wait for that map. The mapping is held until every other asker is blocked (waiting for it) or
// mapping too: a cache that let each asker map for itself would have them all mapping by then.
TEST(MediaPacketMapCacheTest, AFileAskedForFromSeveralThreadsAtOnceIsMappedOnce) {
    TemporaryFolder folder;
    const std::string path = folder.file("tone.mp3");
    makeAudioFile(path, squareWave(0.5), 2.0, 16000, 1, "-b:a 32k");
    constexpr std::size_t askers = 4;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<pid_t> asking;
    std::size_t mappings = 0;
    MediaPacketMapCache cache([&](const std::string& mapped) {
        {
            std::unique_lock lock(mutex);
            ++mappings;
            changed.notify_all();
            const pid_t me = ::gettid();
            const auto othersWait = [&] {
                return asking.size() == askers && std::all_of(asking.begin(), asking.end(), [&](pid_t asker) {
                           return asker == me || isAsleep(asker);
                       });
            };
            // Bounded for a cache that never lets the others on; the count below then tells.
            const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (mappings < askers && !othersWait() && std::chrono::steady_clock::now() < giveUpAt)
                changed.wait_for(lock, std::chrono::milliseconds(2));
        }
        return MediaDecoder::mapPackets(mapped);
    });
    std::vector<std::shared_ptr<const MediaPacketMap>> maps(askers);
    std::vector<std::thread> threads;
    for (auto& map : maps)
        threads.emplace_back([&] {
            {
                std::lock_guard lock(mutex);
                asking.push_back(::gettid());
                changed.notify_all();
            }
            auto got = cache.mapOf(path);
            EXPECT_TRUE(got);
            if (got) map = *got;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mappings, 1u);
    ASSERT_TRUE(maps.front());
    for (const auto& map : maps)
        EXPECT_EQ(map, maps.front());
}

// One caller maps a file and another waits for that map: a file already mapped is still handed out at once
// to a third (the player on the main thread while the home row maps a long file).
TEST(MediaPacketMapCacheTest, WaitingForAFileBeingMappedHoldsUpNoOtherFile) {
    TemporaryFolder folder;
    const std::string slow = folder.file("slow.mp3");
    makeAudioFile(slow, squareWave(0.5), 1.0, 16000, 1, "-b:a 32k");
    const std::string mapped = folder.file("mapped.mp3");
    std::filesystem::copy_file(slow, mapped);
    std::mutex mutex;
    std::condition_variable changed;
    bool slowBegun = false;
    bool otherAnswered = false;
    bool givenUp = false;
    // The slow file's mapping goes on only once the other file was answered, or the test gave up on that.
    MediaPacketMapCache cache([&](const std::string& path) {
        if (path == slow) {
            std::unique_lock lock(mutex);
            slowBegun = true;
            changed.notify_all();
            changed.wait(lock, [&] { return otherAnswered || givenUp; });
        }
        return MediaDecoder::mapPackets(path);
    });
    ASSERT_TRUE(cache.mapOf(mapped));
    std::thread mapping([&] { EXPECT_TRUE(cache.mapOf(slow)); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slowBegun; });
    }
    std::atomic<pid_t> waiter{0};
    std::thread waiting([&] {
        waiter = ::gettid();
        EXPECT_TRUE(cache.mapOf(slow));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((waiter == 0 || !isAsleep(waiter)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    std::thread answering([&] {
        EXPECT_TRUE(cache.mapOf(mapped));
        std::lock_guard lock(mutex);
        otherAnswered = true;
        changed.notify_all();
    });
    bool answeredWhileMapping = false;
    {
        // A cache that holds every caller up behind the slow file never answers; bounded, then let go.
        std::unique_lock lock(mutex);
        answeredWhileMapping =
            changed.wait_for(lock, std::chrono::seconds(30), [&] { return otherAnswered; });
        givenUp = true;
        changed.notify_all();
    }
    mapping.join();
    waiting.join();
    answering.join();
    EXPECT_TRUE(answeredWhileMapping);
}

// The home row measures through the shared cache, so the player that opens the file next finds it mapped.
TEST(MediaPacketMapCacheTest, AMeasuredDurationLeavesTheFileMapped) {
    TemporaryFolder folder;
    const std::string path = folder.file("measured.mp3");
    makeAudioFile(path, squareWave(0.5), 2.0, 16000, 1, "-b:a 32k");
    auto measured = MediaDecoder::measureDuration(path);
    ASSERT_TRUE(measured);
    const auto kept = mapOf(path);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*measured, kept->seconds());
    EXPECT_EQ(mapOf(path), kept);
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
