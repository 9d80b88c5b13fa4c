#pragma once

#include "support/DataFolderTest.h"
#include "support/DropboxTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/kits/dropbox/DBClientsManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A Dropbox kit test: an empty data folder and a started fake the kit is set up with.
class DBKitTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        service = std::make_unique<DropboxFakeService>();
    }
    void TearDown() override { service.reset(); }

    FakeDropbox& fake() { return service->fake(); }
    // The client of a finished authorization.
    std::shared_ptr<DBUserClient> signedInClient() {
        service->signIn();
        return DBClientsManager::authorizedClient();
    }
    // Runs the main loop until done() holds (bounded).
    static testing::AssertionResult runUntil(const std::function<bool()>& done) {
        if (RunLoop::main().runUntil(done, 10)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the kit did not finish in time";
    }

    std::unique_ptr<DropboxFakeService> service;
};
