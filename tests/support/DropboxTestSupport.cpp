#include "support/DropboxTestSupport.h"

#include "cloud/dropbox/DropboxAppConfiguration.h"
#include "platform/kits/dropbox/DBClientsManager.h"
#include "platform/security/Keychain.h"
#include "shared/ServiceConfiguration.h"

DropboxFakeService::DropboxFakeService() {
    fake_.start();
    for (const auto& [key, value] : fake_.settings())
        variables_.push_back(std::make_unique<ScopedEnvironmentVariable>("QUORVANE_" + key, value));
    reloadServiceConfiguration();
    DBClientsManager::setupWithAppKey(configuration());
}

DropboxFakeService::~DropboxFakeService() {
    variables_.clear();
    reloadServiceConfiguration();
}

DBAppConfiguration DropboxFakeService::configuration() const {
    return dropboxAppConfiguration();
}

void DropboxFakeService::signIn() {
    const auto [access, refresh] = fake_.grantTokens();
    (void)Keychain::shared().setString(access, DBUserClient::accessTokenAccount);
    (void)Keychain::shared().setString(refresh, DBUserClient::refreshTokenAccount);
    DBClientsManager::setupWithAppKey(configuration());
}
