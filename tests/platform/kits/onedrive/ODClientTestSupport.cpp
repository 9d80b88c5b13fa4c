#include "ODClientTestSupport.h"

void ODClientTest::SetUp() {
    DataFolderTest::SetUp();
    service = std::make_unique<OneDriveFakeService>();
    ODClient::setConfiguration(service->configuration());
}

void ODClientTest::TearDown() {
    service.reset();
    DataFolderTest::TearDown();
}

std::shared_ptr<ODClient> ODClientTest::signedInClient() {
    const auto [access, refresh] = fake().grantTokens();
    return std::make_shared<ODClient>(service->configuration(), access, refresh);
}

testing::AssertionResult ODClientTest::waitFor(const std::atomic<bool>& done) {
    if (RunLoop::main().runUntil([&done] { return done.load(); }, 20.0)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no completion within 20 s";
}

ODClientTest::Listing ODClientTest::listAll(ODClient& client, const std::string& folderID) {
    Listing listing;
    std::optional<ODChildrenRequest> request =
        client.childrenRequest(folderID, ODThumbnailExpansion::thumbnails);
    while (request && listing.pages < 50) {
        std::atomic<bool> done = false;
        std::optional<ODChildrenRequest> next;
        client.getChildren(*request,
                           [&](std::vector<ODItem> items, std::optional<ODChildrenRequest> nextRequest,
                               std::optional<ODError> error) {
                               listing.items.insert(listing.items.end(), items.begin(), items.end());
                               listing.error = error;
                               next = nextRequest;
                               done = true;
                           });
        if (!waitFor(done)) break;
        ++listing.pages;
        if (listing.error) break;
        request = next;
    }
    return listing;
}
