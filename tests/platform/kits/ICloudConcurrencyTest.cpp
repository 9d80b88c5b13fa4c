#include "platform/foundation/RunLoop.h"
#include "platform/kits/ICloud.h"
#include "support/ICloudTestSupport.h"
#include "support/TemporaryFolder.h"
#include "support/http/TextPattern.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::string documentName(int thread, int index) {
    return "t" + std::to_string(thread) + "-" + std::to_string(index) + ".mp3";
}

TEST(ICloudConcurrencyTest, SavesFromManyThreadsAllLandWhileListingsSeeOnlyWholeDocuments) {
    constexpr int threadCount = 4;
    constexpr int savesPerThread = 25;
    TemporaryFolder folder;
    ICloud cloud(folder.file("iCloud"));
    int completed = 0; // main thread only
    bool offMainThread = false;

    std::vector<std::thread> savers;
    for (int thread = 0; thread < threadCount; ++thread) {
        savers.emplace_back([&, thread] {
            for (int index = 0; index < savesPerThread; ++index) {
                cloud.saveAndCloseDocumentWithName(documentName(thread, index),
                                                   dataFromString(documentName(thread, index) + " contents"),
                                                   [&](auto, auto, auto error) {
                                                       EXPECT_FALSE(error);
                                                       offMainThread |= !RunLoop::main().isMainThread();
                                                       ++completed;
                                                   });
            }
        });
    }
    std::atomic<bool> saving{true};
    std::atomic<int> strayNames{0};
    std::thread lister([&] {
        const TextPattern documentForm("t[0-9]+-[0-9]+\\.mp3");
        while (saving) {
            for (const auto& file : cloud.getListOfCloudFiles().value_or(std::vector<URL>{}))
                if (!documentForm.matches(file.lastPathComponent())) ++strayNames;
        }
    });
    for (auto& saver : savers)
        saver.join();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return completed == threadCount * savesPerThread; }, 30));
    saving = false;
    lister.join();

    EXPECT_FALSE(offMainThread);
    EXPECT_EQ(strayNames, 0);
    EXPECT_EQ(cloud.getListOfCloudFiles()->size(), static_cast<std::size_t>(threadCount * savesPerThread));
    for (int thread = 0; thread < threadCount; ++thread)
        EXPECT_EQ(fetchDocument(cloud, documentName(thread, savesPerThread - 1)).data,
                  dataFromString(documentName(thread, savesPerThread - 1) + " contents"));
}

} // namespace
