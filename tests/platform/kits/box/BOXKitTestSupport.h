#pragma once

#include "platform/kits/box/BOXContentClient.h"
#include "support/DataFolderTest.h"
#include "support/cloud/FakeBoxService.h"

#include <functional>
#include <memory>
#include <string>

// A Box kit test: an empty data folder, a started fake Box service, the kit pointed at it and no client
// loaded yet.
class BOXKitTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The client of the fake's user, signed in as a finished OAuth 2 sign-in leaves it.
    std::shared_ptr<BOXContentClient> signedInClient();
    // Runs the main loop until the predicate holds (bounded by 20 s).
    static testing::AssertionResult until(const std::function<bool()>& predicate);
    // The kit's configuration for the fake.
    BOXKitConfiguration fakeConfiguration() const;

    FakeBoxService fake;
};
