#include "cloud/sugarsync/SugarSyncClientTestSupport.h"

#include <gtest/gtest.h>

namespace {

using SugarSyncClientConcurrencyTest = SugarSyncClientTest;

// Many exchanges in flight at once, their events crossing from the transfer threads to the main thread:
// each block is called once, on the main thread (checked at the end), with its own answer.
TEST_F(SugarSyncClientConcurrencyTest, OverlappingRequestsEachEndOnceWithTheirOwnAnswer) {
    authorize();
    const std::string root = service.magicBriefcaseURL();
    std::vector<std::string> files;
    for (int index = 0; index < 8; ++index)
        files.push_back(service.addFile(root, "take " + std::to_string(index) + ".mp3", "audio/mpeg", ""));
    std::vector<std::shared_ptr<ErrorOutcome>> uploads;
    std::vector<std::shared_ptr<EntriesOutcome>> listings;
    for (int index = 0; index < 8; ++index) {
        uploads.push_back(expect<std::optional<SugarSyncError>>());
        client->uploadFileDataWithURL(
            url(files[index]), Data(20000 + index, static_cast<std::uint8_t>(index)), into(uploads.back()));
        listings.push_back(expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>());
        client->getFolderContentsWithURL(url(root + "/contents"), into(listings.back()));
    }
    for (std::size_t index = 0; index < 8; ++index) {
        wait(uploads[index]);
        wait(listings[index]);
        EXPECT_FALSE(uploads[index]->error());
        EXPECT_FALSE(listings[index]->error());
        EXPECT_EQ(listings[index]->get<0>().size(), 8u);
        EXPECT_EQ(service.storedBytes(files[index]), std::string(20000 + index, static_cast<char>(index)));
    }
}

} // namespace
