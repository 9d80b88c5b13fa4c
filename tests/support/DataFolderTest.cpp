#include "support/DataFolderTest.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/security/Keychain.h"
#include "platform/system/PermissionStore.h"
#include "shared/ServiceConfiguration.h"

#include <filesystem>

std::unique_ptr<TemporaryFolder> TestDataFolderEnvironment::folder_;

namespace {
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
    folder_ = std::make_unique<TemporaryFolder>();
    ApplicationHome::setPath(folder_->path());
    resetDataFolder(folder_->path());
}

void TestDataFolderEnvironment::TearDown() {
    folder_.reset();
}

const std::string& TestDataFolderEnvironment::home() {
    return folder_->path();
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
