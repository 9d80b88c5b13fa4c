#include "support/DataFolderTest.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/security/Keychain.h"
#include "platform/system/PermissionStore.h"
#include "shared/ServiceConfiguration.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

std::unique_ptr<TemporaryFolder> TestDataFolderEnvironment::folder_;
std::string TestDataFolderEnvironment::home_;

namespace {
// A death test of the "threadsafe" style runs the program again for its child, which dies without tearing
// anything down: the child works in its parent's data folder, named here, rather than leave one behind.
constexpr const char* parentDataFolderVariable = "QUORVANE_TEST_PARENT_DATA_FOLDER";

bool isDeathTestChild() {
    return !GTEST_FLAG_GET(internal_run_death_test).empty();
}

void resetDataFolder(const std::string& home) {
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/Documents/ICloud");
    std::filesystem::create_directories(home + "/Documents/Deleted");
    NSUserDefaults::resetStandardUserDefaults();
    Keychain::resetShared();
    PermissionStore::forgetRunAnswers();
    reloadServiceConfiguration();
    // A device that ran before (and quit) asked the process to end.
    TerminationRequest::withdrawForTesting();
}
} // namespace

void TestDataFolderEnvironment::SetUp() {
    if (const char* parents = std::getenv(parentDataFolderVariable); parents && isDeathTestChild()) {
        home_ = parents;
        ApplicationHome::setPath(home_);
        return;
    }
    folder_ = std::make_unique<TemporaryFolder>();
    home_ = folder_->path();
    ::setenv(parentDataFolderVariable, home_.c_str(), 1);
    ApplicationHome::setPath(home_);
    resetDataFolder(home_);
}

void TestDataFolderEnvironment::TearDown() {
    folder_.reset();
}

const std::string& TestDataFolderEnvironment::home() {
    return home_;
}

void DataFolderTest::SetUp() {
    resetDataFolder(TestDataFolderEnvironment::home());
}

std::string DataFolderTest::documents() const {
    return TestDataFolderEnvironment::home() + "/Documents";
}

NSUserDefaults& defaults() {
    return NSUserDefaults::standardUserDefaults();
}
