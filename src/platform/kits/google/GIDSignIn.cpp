#include "platform/kits/google/GIDSignIn.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

#include <nlohmann/json.hpp>

// The window the sign-in sheet is shown over: the key window, else the first one shown.
class GIDSheetAnchor : public ASWebAuthenticationPresentationContextProviding {
  public:
    std::shared_ptr<UIWindow>
    presentationAnchorForWebAuthenticationSession(ASWebAuthenticationSession&) override {
        auto& application = UIApplication::sharedApplication();
        if (auto key = application.keyWindow()) return key;
        const auto shown = application.windows();
        return shown.empty() ? nullptr : shown.front();
    }
};

namespace {

Error googleSignInError(GIDSignInErrorCode code, std::string description) {
    return Error{std::move(description), static_cast<int>(code)};
}

std::optional<std::string> textMember(const nlohmann::json& fields, const char* name) {
    if (!fields.is_object() || !fields.contains(name) || !fields[name].is_string()) return std::nullopt;
    return fields[name].get<std::string>();
}

Result<std::shared_ptr<GIDGoogleUser>> storedUser(const GIDConfiguration& configuration) {
    const auto record = Keychain::shared().stringForAccount(GIDSignIn::keychainAccount);
    if (!record) return Error{"No Google account is signed in"};
    const auto fields = readJSON(*record).value_or(nlohmann::json());
    const auto userID = textMember(fields, "userID");
    const auto email = textMember(fields, "email");
    const auto refreshToken = textMember(fields, "refreshToken");
    if (!userID || !email || !refreshToken || refreshToken->empty())
        return Error{"The stored Google sign-in cannot be read"};
    auto authorizer = std::make_shared<GIDAuthorizer>(configuration, GIDSignIn::keychainAccount, *userID,
                                                      *email, std::nullopt, std::nullopt, *refreshToken);
    return std::make_shared<GIDGoogleUser>(GIDGoogleUser{*userID, *email, std::move(authorizer)});
}

// The claims of an identity token (a JWT: header.claims.signature, base64url). It came straight from the
// token endpoint over the connection the kit opened, so its signature is not checked; its audience is.
std::optional<nlohmann::json> identityClaims(const std::string& idToken) {
    const auto first = idToken.find('.');
    const auto second = first == std::string::npos ? first : idToken.find('.', first + 1);
    if (second == std::string::npos) return std::nullopt;
    std::string encoded = idToken.substr(first + 1, second - first - 1);
    for (auto& character : encoded) {
        if (character == '-') character = '+';
        if (character == '_') character = '/';
    }
    while (encoded.size() % 4 != 0)
        encoded.push_back('=');
    const auto decoded = base64Decode(encoded);
    if (!decoded) return std::nullopt;
    auto claims = readJSON(stringFromData(*decoded));
    if (!claims || !claims->is_object()) return std::nullopt;
    return claims;
}

} // namespace

GIDSignIn& GIDSignIn::sharedInstance() {
    static Shared<GIDSignIn> signIn(new GIDSignIn());
    return *signIn;
}

std::vector<std::string> GIDSignIn::requestedScopes(const std::vector<std::string>& additionalScopes) {
    std::vector<std::string> scopes{"openid", "email"};
    scopes.insert(scopes.end(), additionalScopes.begin(), additionalScopes.end());
    return scopes;
}

bool GIDSignIn::hasPreviousSignIn() const {
    ASSERT_MAIN_THREAD();
    return Keychain::shared().stringForAccount(keychainAccount).has_value();
}

void GIDSignIn::restorePreviousSignInWithCompletion(RestoreCompletion completion) {
    ASSERT_MAIN_THREAD();
    auto user = storedUser(configuration);
    currentUser_ = user ? *user : nullptr;
    std::optional<Error> error;
    if (!user) error = user.error();
    DispatchQueue::main().async([completion = std::move(completion), user = currentUser_, error] {
        if (completion) completion(user, error);
    });
}

void GIDSignIn::signOut() {
    ASSERT_MAIN_THREAD();
    if (currentUser_ && currentUser_->authorizer) currentUser_->authorizer->invalidate();
    currentUser_.reset();
    (void)Keychain::shared().removeAccount(keychainAccount);
}

void GIDSignIn::signInWithPresentingViewController(const std::shared_ptr<UIViewController>&,
                                                   const std::optional<std::string>& hint,
                                                   const std::vector<std::string>& additionalScopes,
                                                   SignInCompletion completion) {
    ASSERT_MAIN_THREAD();
    const auto fail = [&completion](GIDSignInErrorCode code, std::string description) {
        DispatchQueue::main().async([completion, error = googleSignInError(code, std::move(description))] {
            completion(std::nullopt, error);
        });
    };
    if (configuration.clientID.empty())
        return fail(GIDSignInErrorCode::notConfigured,
                    "Google sign-in is not set up: " + configuration.clientIDSettingName +
                        " is empty in the service configuration");
    if (configuration.redirectURI.empty())
        return fail(
            GIDSignInErrorCode::notConfigured,
            "Google sign-in is not set up: the redirect address is empty in the service configuration");
    auto state = OAuthHelper::makeState();
    auto verifier = OAuthHelper::makeCodeVerifier();
    if (!state || !verifier) return fail(GIDSignInErrorCode::failed, "The sign-in could not be prepared");
    std::vector<URLQueryItem> parameters{
        {"client_id", configuration.clientID},
        {"redirect_uri", configuration.redirectURI},
        {"response_type", "code"},
        {"scope", OAuthHelper::scopeValue(requestedScopes(additionalScopes))},
        {"state", *state},
        {"code_challenge", OAuthHelper::codeChallengeForVerifier(*verifier)},
        {"code_challenge_method", std::string(OAuthHelper::codeChallengeMethod)}};
    if (hint) parameters.push_back({"login_hint", *hint});
    const std::string address =
        OAuthHelper::authorizationAddress(configuration.accountsBaseURL + "/o/oauth2/v2/auth", parameters);
    auto session = std::make_shared<ASWebAuthenticationSession>(
        URL::URLWithString(address), URL::URLWithString(configuration.redirectURI).scheme(),
        [this, sentState = *state, verifier = *verifier, completion](const std::optional<URL>& callbackURL,
                                                                     const std::optional<Error>& error) {
            finishSheet(callbackURL, error, sentState, verifier, completion);
        });
    if (!anchor_) anchor_ = std::make_shared<GIDSheetAnchor>();
    session->presentationContextProvider = anchor_;
    session->start();
}

void GIDSignIn::finishSheet(const std::optional<URL>& callbackURL, const std::optional<Error>& error,
                            const std::string& sentState, const std::string& verifier,
                            const SignInCompletion& completion) {
    const auto fail = [&completion](GIDSignInErrorCode code, std::string description) {
        DispatchQueue::main().async([completion, error = googleSignInError(code, std::move(description))] {
            completion(std::nullopt, error);
        });
    };
    if (error || !callbackURL) {
        const bool cancelled =
            error && error->code == static_cast<int>(ASWebAuthenticationSessionErrorCode::canceledLogin);
        if (cancelled) return fail(GIDSignInErrorCode::canceled, "The user canceled the sign-in flow.");
        return fail(GIDSignInErrorCode::failed, error ? error->localizedDescription : "The sign-in ended");
    }
    if (OAuthHelper::addressWithoutQuery(callbackURL->absoluteString()) !=
        OAuthHelper::addressWithoutQuery(configuration.redirectURI))
        return fail(GIDSignInErrorCode::failed,
                    "The sign-in returned to an address that is not the registered one");
    const auto callback = OAuthHelper::parseCallback(*callbackURL);
    if (!callback || callback->state != sentState)
        return fail(GIDSignInErrorCode::failed,
                    "The sign-in answer does not belong to the sign-in that was started");
    if (callback->error) {
        if (*callback->error == "access_denied")
            return fail(GIDSignInErrorCode::canceled, "The access was not granted.");
        return fail(GIDSignInErrorCode::failed, callback->errorDescription.value_or(*callback->error));
    }
    if (!callback->code || callback->code->empty())
        return fail(GIDSignInErrorCode::failed, "The sign-in answer carries no code");
    exchangeCode(*callback->code, verifier, completion);
}

void GIDSignIn::exchangeCode(const std::string& code, const std::string& verifier,
                             SignInCompletion completion) {
    const GIDConfiguration configuration = this->configuration;
    std::vector<URLQueryItem> fields{{"client_id", configuration.clientID}};
    if (!configuration.clientSecret.empty()) fields.push_back({"client_secret", configuration.clientSecret});
    fields.insert(fields.end(), {{"code", code},
                                 {"code_verifier", verifier},
                                 {"grant_type", "authorization_code"},
                                 {"redirect_uri", configuration.redirectURI}});
    GIDAuthorizer::postTokenGrant(
        configuration, fields,
        [this, configuration, completion](std::optional<GIDAuthorizer::Grant> grant,
                                          std::optional<Error> error, const std::string&) {
            std::shared_ptr<GIDGoogleUser> user;
            bool saved = true;
            if (grant) {
                const auto claims = grant->idToken ? identityClaims(*grant->idToken) : std::nullopt;
                const auto userID = claims ? textMember(*claims, "sub") : std::nullopt;
                const auto audience = claims ? textMember(*claims, "aud") : std::nullopt;
                if (!grant->refreshToken) {
                    error = googleSignInError(GIDSignInErrorCode::failed,
                                              "The sign-in answer carries no refresh token");
                } else if (!userID || audience != configuration.clientID) {
                    error = googleSignInError(
                        GIDSignInErrorCode::failed,
                        "The sign-in answer does not name the account for this application");
                } else {
                    const std::string email = textMember(*claims, "email").value_or("");
                    // A keychain that cannot be written keeps the sign-in for this session only.
                    saved = Keychain::shared().setString(
                        GIDAuthorizer::accountRecord(*userID, email, *grant->refreshToken), keychainAccount);
                    user = std::make_shared<GIDGoogleUser>(
                        GIDGoogleUser{*userID, email,
                                      std::make_shared<GIDAuthorizer>(configuration, keychainAccount, *userID,
                                                                      email, grant->accessToken,
                                                                      grant->expiry, *grant->refreshToken)});
                }
            } else if (error) {
                error = googleSignInError(GIDSignInErrorCode::failed, error->localizedDescription);
            }
            DispatchQueue::main().async([this, user, error, completion, saved] {
                if (!user) return completion(std::nullopt, error);
                currentUser_ = user;
                completion(GIDSignInResult{user, saved}, std::nullopt);
            });
        });
}
