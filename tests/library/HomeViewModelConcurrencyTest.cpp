#include "library/HomeViewModel.h"
#include "library/LibraryTestSupport.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/TemporaryFolder.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

class HomeViewModelConcurrencyTest : public DataFolderTest {};

// The mirror is listed on background threads while the main thread re-sorts; the list is only ever
// written and read on the main thread, and every publication is sorted by the order in force.
TEST_F(HomeViewModelConcurrencyTest, ICloudListIsBuiltOffTheMainThreadAndPublishedOnIt) {
    ConsoleCapture console;
    for (int index = 0; index < 20; ++index) writeFileOfSize(documents() + "/ICloud/" + std::to_string(index) + ".mp3", index);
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
            return listed == listings && published >= listings;
        },
        10));
    EXPECT_TRUE(publishedInOrder);
    EXPECT_EQ(model->iCloudFiles.size(), 20u);
}

} // namespace
