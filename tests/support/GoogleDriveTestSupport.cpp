#include "support/GoogleDriveTestSupport.h"

#include "platform/kits/google/GIDSignIn.h"
#include "platform/security/Keychain.h"
#include "shared/ServiceConfiguration.h"

GoogleFakeService::GoogleFakeService() {
    fake_.start();
    for (const auto& [key, value] : fake_.settings())
        variables_.push_back(std::make_unique<ScopedEnvironmentVariable>("QUORVANE_" + key, value));
    reloadServiceConfiguration();
    GIDSignIn::sharedInstance().configuration = configuration();
}

GoogleFakeService::~GoogleFakeService() {
    if (GIDSignIn::sharedInstance().currentUser()) GIDSignIn::sharedInstance().signOut();
    GIDSignIn::sharedInstance().configuration = GIDConfiguration{};
    variables_.clear();
    reloadServiceConfiguration();
}

GIDConfiguration GoogleFakeService::configuration() const {
    GIDConfiguration configuration;
    configuration.clientID = fake_.client().id;
    configuration.redirectURI = fake_.client().redirectURI;
    configuration.accountsBaseURL = fake_.signInBaseURL();
    configuration.tokenBaseURL = fake_.signInBaseURL();
    return configuration;
}

std::string GoogleFakeService::storeEarlierSignIn() {
    const std::string refreshToken = fake_.grantTokens().second;
    (void)Keychain::shared().setString(
        GIDAuthorizer::accountRecord("110248495921238986420", fake_.client().email, refreshToken),
        GIDSignIn::keychainAccount);
    return refreshToken;
}

std::shared_ptr<GIDGoogleUser> GoogleFakeService::signedInUser() {
    const auto [access, refresh] = fake_.grantTokens();
    auto authorizer =
        std::make_shared<GIDAuthorizer>(configuration(), GIDSignIn::keychainAccount, "110248495921238986420",
                                        fake_.client().email, access, std::nullopt, refresh);
    return std::make_shared<GIDGoogleUser>(
        GIDGoogleUser{"110248495921238986420", fake_.client().email, authorizer});
}
