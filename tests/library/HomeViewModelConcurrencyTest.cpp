#include "library/HomeViewModel.h"
#include "library/LibraryTestSupport.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class HomeViewModelConcurrencyTest : public DataFolderTest {
  protected:
    std::string mirror(const std::string& name) const { return documents() + "/ICloud/" + name; }
    ConsoleCapture console;
};

// The mirror is listed on background threads while the main thread re-sorts; the list is only ever
// written and read on the main thread, and every publication is sorted by the order in force.
TEST_F(HomeViewModelConcurrencyTest, ICloudListIsBuiltOffTheMainThreadAndPublishedOnIt) {
    for (int index = 0; index < 20; ++index)
        writeFileOfSize(mirror(std::to_string(index) + ".mp3"), index);
    auto model = std::make_shared<HomeViewModel>();
    model->setSort(SortCriteria::size, true);
    std::atomic<int> listed = 0;
    int published = 0;
    bool publishedInOrder = true;
    model->onICloudFilesChanged = [&](const auto& files) {
        EXPECT_TRUE(RunLoop::main().isMainThread());
        ++published;
        const bool ascending = model->lastSortAscending;
        for (std::size_t index = 1; index < files.size(); ++index) {
            const bool ordered = ascending ? files[index - 1]->fileSize() <= files[index]->fileSize()
                                           : files[index - 1]->fileSize() >= files[index]->fileSize();
            publishedInOrder = publishedInOrder && ordered;
        }
    };
    constexpr int listings = 16;
    for (int index = 0; index < listings; ++index) {
        DispatchQueue::global(QualityOfService::background).async([model, &listed] {
            model->loadICloudFiles();
            ++listed;
        });
    }
    bool ascending = true;
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            model->setSort(SortCriteria::size, ascending = !ascending);
            return listed == listings;
        },
        10));
    RunLoop::main().runPending();
    EXPECT_GE(published, 1);
    EXPECT_TRUE(publishedInOrder);
    EXPECT_EQ(model->iCloudFiles.size(), 20u);
}

// A listing that read the mirror before a rename can arrive after the rename's own listing; it must
// not bring the old name back (the next rename would then find its file "not listed").
TEST_F(HomeViewModelConcurrencyTest, OlderICloudListingNeverReplacesANewerOne) {
    for (int index = 0; index < 300; ++index)
        writeFileOfSize(mirror("other " + std::to_string(index) + ".mp3"), 1);
    writeFileOfSize(mirror("take 0.mp3"), 1);
    auto model = std::make_shared<HomeViewModel>();
    // The number of the take each publication lists, and the highest seen so far.
    int newestTake = 0;
    int takeGoingBack = -1;
    model->onICloudFilesChanged = [&](const auto& files) {
        for (const auto& file : files) {
            const std::string name = file->nameWithExtension();
            if (!name.starts_with("take ")) continue;
            const int take = std::stoi(name.substr(5));
            if (take < newestTake) takeGoingBack = take;
            newestTake = std::max(newestTake, take);
        }
    };
    model->loadICloudFiles();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return model->iCloudFiles.size() == 301; }, 10));

    std::atomic<bool> stop = false;
    std::thread lister([&] {
        while (!stop)
            model->loadICloudFiles();
    });
    for (int take = 1; take <= 200 && takeGoingBack < 0; ++take) {
        const auto outcome = model->renameICloudFile(mirror("take " + std::to_string(take - 1) + ".mp3"),
                                                     "take " + std::to_string(take));
        ASSERT_EQ(outcome.status, RenameStatus::renamed) << "take " << take - 1 << " was not listed";
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return newestTake == take || takeGoingBack >= 0; }, 10));
        RunLoop::main().runPending();
    }
    stop = true;
    lister.join();
    RunLoop::main().runPending();
    EXPECT_EQ(takeGoingBack, -1) << "a listing older than one shown was published after it";
}

} // namespace
