#include "cloud/sugarsync/SugarSyncClientTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "shared/ServiceConfiguration.h"

SugarSyncClientTest::SugarSyncClientTest() : service(serviceData.path()) {}

bool SugarSyncClientTest::isMainThread() {
    return RunLoop::main().isMainThread();
}

void SugarSyncClientTest::SetUp() {
    DataFolderTest::SetUp();
    service.start();
    serviceAddress =
        std::make_unique<ScopedEnvironmentVariable>("QUORVANE_SUGARSYNC_API_BASE_URL", service.baseURL());
    reloadServiceConfiguration();
    now = std::chrono::system_clock::now();
    client = makeClient();
}

void SugarSyncClientTest::TearDown() {
    // A second call would come with a later event: give those a moment to arrive.
    RunLoop::main().runUntil([] { return false; }, 0.05);
    for (std::size_t index = 0; index < records_.size(); ++index) {
        EXPECT_EQ(records_[index]->calls, 1) << "block " << index;
        EXPECT_TRUE(records_[index]->allOnMainThread) << "block " << index;
    }
    serviceAddress.reset();
    reloadServiceConfiguration();
}

std::shared_ptr<SugarSyncClient> SugarSyncClientTest::makeClient() {
    auto made =
        SugarSyncClient::initWithApplicationId(applicationId, accessKeyId, privateAccessKey, userAgent);
    made->setDateSource([this] { return now; });
    return made;
}

void SugarSyncClientTest::wait(const std::shared_ptr<CallRecord>& record) {
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return record->calls > 0; }, 20.0))
        << "the block was not called";
}

void SugarSyncClientTest::signIn() {
    auto signedIn = expect<int, std::optional<SugarSyncError>>();
    client->loginWithUserName(SugarSyncFakeService::defaultUserName, SugarSyncFakeService::defaultPassword,
                              into(signedIn));
    wait(signedIn);
    ASSERT_EQ(signedIn->get<0>(), SugarSyncClient::loginSucceeded);
    ASSERT_FALSE(signedIn->error());
}

std::shared_ptr<SugarSyncUser> SugarSyncClientTest::authorize() {
    signIn();
    auto user = expect<std::shared_ptr<SugarSyncUser>, std::optional<SugarSyncError>>();
    client->getUserWithCompletionHandler(into(user));
    wait(user);
    EXPECT_FALSE(user->error());
    return user->get<0>();
}
