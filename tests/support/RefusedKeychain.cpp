#include "support/RefusedKeychain.h"

#include "platform/security/Keychain.h"
#include "support/DataFolderTest.h"

#include <filesystem>

void refuseKeychainSaves() {
    const std::string keychain = TestDataFolderEnvironment::home() + "/Keychain";
    std::filesystem::remove_all(keychain);
    std::filesystem::create_directory_symlink(TestDataFolderEnvironment::home() + "/Documents", keychain);
    Keychain::resetShared();
}
