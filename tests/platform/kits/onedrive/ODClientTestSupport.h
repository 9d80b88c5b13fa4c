#pragma once

#include "support/DataFolderTest.h"
#include "support/OneDriveTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/kits/onedrive/ODClient.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A kit test: an empty data folder, a started fake, and a client signed in to it.
class ODClientTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A client holding fresh tokens of the fake, as a finished sign-in leaves it.
    std::shared_ptr<ODClient> signedInClient();
    // Waits (bounded) until done is set by a completion on another thread.
    static testing::AssertionResult waitFor(const std::atomic<bool>& done);

    // Every page of a folder's children, in order; the error of the first page that fails.
    struct Listing {
        std::vector<ODItem> items;
        std::optional<ODError> error;
        int pages = 0;
    };
    Listing listAll(ODClient& client, const std::string& folderID);

    std::unique_ptr<OneDriveFakeService> service;
    FakeMicrosoftGraph& fake() { return service->fake(); }
};
