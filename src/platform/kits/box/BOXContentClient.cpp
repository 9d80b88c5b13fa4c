/*
 * Implements the Box client: a shared configuration, a map holding one loaded client per stored
 * user, OAuth 2 or app-user sign-in, token grants and renewal, and the item, listing, delete,
 * download, upload and thumbnail requests. Each request builds a URLRequest and sends it through
 * authorized(), which takes the authorization from the exchange and hands every response to the
 * exchange's refused check before turning the answer into a value. Results reach callers through
 * deliverBox on the main queue, where a cancelled request hears the cancellation instead. A
 * completed sign-in saves the account and registers the client. Renewed grants are written back to
 * the store, and a refused grant forgets the account.
 */
#include "platform/kits/box/BOXContentClient.h"

#include "platform/net/MultipartFormWriter.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ServiceAnswer.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/StoredObject.h"
#include "platform/foundation/TransientFileName.h"
#include "platform/graphics/PNGDecoding.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/kits/box/BOXTransferProgress.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/MultipartFormWriter.h"
#include "platform/net/URLSession.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

#include <map>
#include <openssl/sha.h>

namespace {

// Guards the shared configuration and the map of loaded clients.
std::mutex& sharedMutex() {
    static Shared<std::mutex> mutex;
    return *mutex;
}

BOXKitConfiguration& sharedConfiguration() {
    static Shared<BOXKitConfiguration> configuration;
    return *configuration;
}

// The one client of each signed-in account, by user id.
std::map<std::string, std::shared_ptr<BOXContentClient>>& loadedClients() {
    // Every access to the map in this file holds sharedMutex.
    static Shared<std::map<std::string, std::shared_ptr<BOXContentClient>>> clients;
    return *clients;
}

BOXError kitError(int code, std::string description) {
    return BOXError{BOXError::kitDomain, code, std::move(description)};
}

BOXError notAuthenticated() {
    return kitError(BOXErrorCode::notAuthenticated, "Not signed in to Box");
}

// Used when a successful answer's body lacks the shape a call expects; `what` names the missing
// part.
BOXError malformedBoxAnswer(const std::string& what) {
    return kitError(BOXErrorCode::malformedAnswer, "The Box answer cannot be read: " + what);
}

// A transfer that brought no answer becomes noAnswer, with the transfer error's description when
// there is one.
BOXError errorFromTransfer(const std::optional<Error>& error) {
    return kitError(BOXErrorCode::noAnswer, error ? error->localizedDescription : "Box did not answer");
}

// Runs the completion on the main queue once; a cancelled request hears the cancellation instead.
template <class Value, class Completion>
void deliverBox(const std::shared_ptr<BOXRequest>& request, const Completion& completion, Value value,
                std::optional<BOXError> error) {
    // Always hops to the main queue, even from the main thread, with the value and error captured
    // by value. A delivery whose claimCompletion returns false is dropped, as is one with no
    // completion. A cancelled request gets a default Value and requestCancelled instead of what
    // was computed.
    DispatchQueue::main().async([request, completion, value = std::move(value), error = std::move(error)] {
        if (!request->claimCompletion() || !completion) return;
        if (request->isCancelled())
            return completion(Value{}, kitError(BOXErrorCode::requestCancelled, "The request was cancelled"));
        completion(value, error);
    });
}

// Adapts an error-only completion to deliverBox by passing a dummy int, so it gets the same claim
// and cancellation handling.
void deliverError(const std::shared_ptr<BOXRequest>& request,
                  const BOXContentClient::ErrorCompletion& completion, std::optional<BOXError> error) {
    const std::function<void(int, const std::optional<BOXError>&)> withoutValue =
        [completion](int, const std::optional<BOXError>& result) {
            if (completion) completion(result);
        };
    deliverBox<int>(request, withoutValue, 0, std::move(error));
}

// Lowercase hex of the SHA-1 digest, two digits per byte with the high nibble first: the byte 0x3A
// becomes "3a", so the 20-byte digest gives 40 characters.
std::string sha1Hex(const Data& bytes) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(bytes.data(), bytes.size(), digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string jsonText(const nlohmann::json& value) {
    // Compact output (indent -1) that keeps non-ASCII text as it is. Invalid UTF-8 inside a string
    // is replaced instead of throwing, so a name with broken bytes still serializes.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

URLRequest jsonRequest(const std::string& method, const std::string& address, const nlohmann::json& body) {
    URLRequest request(URL::URLWithString(address));
    request.httpMethod = method;
    request.setValue("application/json", "Content-Type");
    request.httpBody = dataFromString(jsonText(body));
    return request;
}

// The window the sign-in sheet is shown over: the key window, else the first one.
class SignInAnchor : public ASWebAuthenticationPresentationContextProviding {
  public:
    std::shared_ptr<UIWindow>
    presentationAnchorForWebAuthenticationSession(ASWebAuthenticationSession&) override {
        // Null only when the application has no window at all.
        auto& application = UIApplication::sharedApplication();
        if (auto key = application.keyWindow()) return key;
        const auto shown = application.windows();
        return shown.empty() ? nullptr : shown.front();
    }
};

// The part of the redirect address before its first colon, or the whole address when it has none:
// "myapp:/box/callback" gives "myapp".
std::string callbackScheme(const std::string& redirectURI) {
    const auto end = redirectURI.find(':');
    return end == std::string::npos ? redirectURI : redirectURI.substr(0, end);
}

} // namespace

// -- configuration and accounts --

void BOXContentClient::setConfiguration(BOXKitConfiguration configuration) {
    // Affects only clients made afterwards, because each client copies the configuration in its
    // constructor.
    std::lock_guard lock(sharedMutex());
    sharedConfiguration() = std::move(configuration);
}

BOXKitConfiguration BOXContentClient::configuration() {
    std::lock_guard lock(sharedMutex());
    // Returns a copy, so a caller never holds a reference that outlives the lock.
    return sharedConfiguration();
}

// Read from the keychain store on each call, not from the loaded clients, and in the store's
// order.
std::vector<BOXUser> BOXContentClient::users() {
    std::vector<BOXUser> users;
    for (const auto& account : BOXAccountStore::accounts())
        users.push_back(account.user);
    return users;
}

// Returns the loaded client for the user id if there is one. Otherwise it builds a client from the
// stored account, signs its renewal in with the stored tokens (an empty string becomes none) and
// registers it. The lock is released while the keychain is read, so two callers can build clients
// at the same time; try_emplace keeps whichever was registered first, and both callers get that
// one. Null when no account is stored for the id.
std::shared_ptr<BOXContentClient> BOXContentClient::clientForUser(const BOXUser& user) {
    {
        std::lock_guard lock(sharedMutex());
        const auto found = loadedClients().find(user.modelID);
        if (found != loadedClients().end()) return found->second;
    }
    const auto account = BOXAccountStore::account(user.modelID);
    if (!account) return nullptr;
    auto client = std::make_shared<BOXContentClient>(configuration());
    client->user_ = account->user;
    client->kind_ = account->kind;
    client->renewal_->signIn(
        account->accessToken.empty() ? std::nullopt : std::optional(account->accessToken),
        account->refreshToken.empty() ? std::nullopt : std::optional(account->refreshToken));
    // Marks the client as backed by a stored account, so renewed tokens are written back and a
    // refused grant removes the account.
    client->kept_ = true;
    std::lock_guard lock(sharedMutex());
    return loadedClients().try_emplace(user.modelID, client).first->second;
}

// Neither registered nor kept: it joins the map only after finishSignIn has saved its account.
std::shared_ptr<BOXContentClient> BOXContentClient::clientForNewSession() {
    return std::make_shared<BOXContentClient>(configuration());
}

// Drops only the map's references. Stored accounts stay, and the next clientForUser rebuilds its
// client from the store.
void BOXContentClient::forgetLoadedClients() {
    std::lock_guard lock(sharedMutex());
    loadedClients().clear();
}

// The renewal calls back into the client only from a request of the client, which keeps it alive.
BOXContentClient::BOXContentClient(BOXKitConfiguration configuration)
    : configuration_(std::move(configuration)), progress_(std::make_shared<BOXTransferProgress>()),
      session_(URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(),
                                                    progress_)),
      renewal_(std::make_shared<Renewal>(
          [this](const std::optional<std::string>& refreshToken, std::function<void(Renewal::Outcome)> done) {
              // The three renewal hooks map onto this client: renewTokens asks the service or the
              // delegate, keepTokens writes a grant to the store, and a refused grant forgets the
              // account. keepTokens and forgetAccount run under the renewal's lock, and neither
              // calls back into the renewal.
              renewTokens(refreshToken, std::move(done));
          },
          [this](const Renewal::Grant& grant) { keepTokens(grant); },
          [this](const std::optional<std::string>&) { forgetAccount(); })),
      exchange_(renewal_, {configuration_.apiBaseURL, configuration_.uploadBaseURL}) {}

BOXContentClient::~BOXContentClient() = default;

// Empty until a sign-in has completed, or until the client is loaded from a stored account.
std::optional<BOXUser> BOXContentClient::user() const {
    std::lock_guard lock(mutex_);
    return user_;
}

BOXSignInKind BOXContentClient::authenticationKind() const {
    std::lock_guard lock(mutex_);
    return kind_;
}

// The renewal's token as it is now, possibly near its end or already refused; requests ask the
// renewal for a current token instead.
std::optional<std::string> BOXContentClient::accessToken() const {
    return renewal_->accessToken();
}

// The delegate is held weakly. Setting it on a client that has no user yet makes it an app-user
// client, so authenticateWithCompletion asks the delegate instead of showing the sign-in sheet. A
// client that already has a user keeps its kind.
void BOXContentClient::setAccessTokenDelegate(std::weak_ptr<BOXAPIAccessTokenDelegate> delegate) {
    std::lock_guard lock(mutex_);
    tokenDelegate_ = std::move(delegate);
    if (!user_) kind_ = BOXSignInKind::appUser;
}

// -- sign-in --

void BOXContentClient::authenticateWithCompletion(UserCompletion completion) {
    // Main thread only. Every path ends either in fail, which reports through a fresh BOXRequest
    // on the main queue, or in finishSignIn.
    ASSERT_MAIN_THREAD();
    auto self = shared_from_this();
    auto request = std::make_shared<BOXRequest>();
    const auto fail = [request, completion](BOXError error) {
        deliverBox<std::optional<BOXUser>>(request, completion, std::nullopt, std::move(error));
    };
    // An app user skips the sheet: the delegate's token is the sign-in, and there is no refresh
    // token.
    if (authenticationKind() == BOXSignInKind::appUser) {
        askDelegateForToken([self, completion, fail](const std::optional<std::string>& token,
                                                     const std::optional<BOXError>& error) {
            // A failure from the delegate without an error of its own is reported as
            // notAuthenticated.
            if (!token) return fail(error.value_or(notAuthenticated()));
            self->finishSignIn(*token, "", BOXSignInKind::appUser, completion);
        });
        return;
    }
    // All three settings must be present before the sheet opens; otherwise nothing is sent.
    if (configuration_.clientID.empty() || configuration_.clientSecret.empty() ||
        configuration_.redirectURI.empty())
        return fail(
            kitError(BOXErrorCode::notAuthenticated,
                     "Box sign-in is not set up: the client id, secret or redirect address is missing"));
    // A fresh state value goes out with the authorization request and must come back unchanged in
    // the callback.
    const auto state = OAuthHelper::makeState();
    if (!state) return fail(kitError(BOXErrorCode::notAuthenticated, "The sign-in could not be prepared"));
    const std::string address =
        OAuthHelper::authorizationAddress(configuration_.authorizationBaseURL + "/api/oauth2/authorize",
                                          {{"response_type", "code"},
                                           {"client_id", configuration_.clientID},
                                           {"redirect_uri", configuration_.redirectURI},
                                           {"state", *state}});
    auto anchor = std::make_shared<SignInAnchor>();
    // The completion captures the anchor, so the presentation provider lives as long as the
    // completion does.
    auto sheet = std::make_shared<ASWebAuthenticationSession>(
        URL::URLWithString(address), callbackScheme(configuration_.redirectURI),
        [self, anchor, sentState = *state, completion, fail](const std::optional<URL>& callbackURL,
                                                             const std::optional<Error>& error) {
            // A missing callback or any error ends the sign-in. Only the sheet's canceledLogin
            // code counts as the user cancelling.
            if (error || !callbackURL) {
                const bool cancelled =
                    error &&
                    error->code == static_cast<int>(ASWebAuthenticationSessionErrorCode::canceledLogin);
                return fail(kitError(cancelled ? BOXErrorCode::userCancelled : BOXErrorCode::notAuthenticated,
                                     error ? error->localizedDescription : "The sign-in ended"));
            }
            const auto callback = OAuthHelper::parseCallback(*callbackURL);
            // A callback that cannot be parsed, or whose state differs from the one sent, is
            // rejected before any code in it is used.
            if (!callback || callback->state != sentState)
                return fail(kitError(BOXErrorCode::notAuthenticated,
                                     "The sign-in answer does not belong to the sign-in that was started"));
            if (callback->error) {
                // The service's access_denied means the user declined and is reported as
                // userCancelled. Any other error code is reported as notAuthenticated, with the
                // service's description when it gives one.
                const bool denied = *callback->error == "access_denied";
                return fail(kitError(denied ? BOXErrorCode::userCancelled : BOXErrorCode::notAuthenticated,
                                     callback->errorDescription.value_or(*callback->error)));
            }
            if (!callback->code || callback->code->empty())
                return fail(kitError(BOXErrorCode::notAuthenticated, "The sign-in answer carries no code"));
            // Exchanges the code for tokens. A missing refresh token is passed on as an empty
            // string, which finishSignIn turns into none.
            self->grantTokens({{"grant_type", "authorization_code"}, {"code", *callback->code}},
                              [self, completion, fail](const std::optional<OAuthTokens>& tokens,
                                                       const std::optional<BOXError>& grantError,
                                                       const std::string&) {
                                  if (!tokens) return fail(grantError.value_or(notAuthenticated()));
                                  self->finishSignIn(tokens->accessToken, tokens->refreshToken.value_or(""),
                                                     BOXSignInKind::oauth2, completion);
                              });
        });
    sheet->presentationContextProvider = anchor;
    sheet->start();
}

// Signs the renewal in with the new tokens, then asks who they belong to. The kind is set first,
// so a renewal during that request already takes the right path.
void BOXContentClient::finishSignIn(const std::string& accessToken, const std::string& refreshToken,
                                    BOXSignInKind kind, UserCompletion completion) {
    {
        std::lock_guard lock(mutex_);
        kind_ = kind;
    }
    renewal_->signIn(accessToken,
                     refreshToken.empty() ? std::nullopt : std::optional<std::string>(refreshToken));
    auto self = shared_from_this();
    // This completion arrives on the main queue through deliverBox. A failure drops the tokens:
    // the renewal stays signed in but holds none.
    userInfo([self, completion](const std::optional<BOXUser>& user, const std::optional<BOXError>& error) {
        if (!user) {
            self->renewal_->signIn(std::nullopt, std::nullopt);
            return completion(std::nullopt, error);
        }
        // The tokens are read back from the renewal because userInfo may have renewed them in the
        // meantime.
        const auto accessToken = self->renewal_->accessToken();
        const auto refreshToken = self->renewal_->refreshToken();
        BOXStoredAccount account;
        {
            std::lock_guard lock(self->mutex_);
            self->user_ = user;
            account =
                BOXStoredAccount{*user, self->kind_, accessToken.value_or(""), refreshToken.value_or("")};
        }
        // An account signed in already keeps its client; this one holds its token in memory only.
        if (clientForUser(*user)) return completion(user, std::nullopt);
        // The account is saved before the client is registered, so a failed write leaves the
        // client unregistered and reports localFile.
        if (!BOXAccountStore::save(account))
            return completion(std::nullopt,
                              kitError(BOXErrorCode::localFile, "The Box sign-in could not be kept"));
        {
            std::lock_guard lock(self->mutex_);
            // From here on, keepTokens writes each renewed grant back to the store.
            self->kept_ = true;
        }
        {
            std::lock_guard lock(sharedMutex());
            // Registered only after the save, so a later clientForUser returns this client instead
            // of building another from the store.
            loadedClients()[user->modelID] = self;
        }
        completion(user, std::nullopt);
    });
}

// Signs the renewal out first, so every later request fails at once, then forgets the stored
// account and the registration. Only an OAuth 2 client that held an access token sends a revoke
// request, and its outcome is not reported to anyone.
void BOXContentClient::logOut() {
    const auto token = renewal_->accessToken();
    renewal_->signOut();
    bool revoke = false;
    {
        std::lock_guard lock(mutex_);
        revoke = kind_ == BOXSignInKind::oauth2;
    }
    forgetAccount();
    if (!revoke || !token) return;
    URLRequest request(URL::URLWithString(apiAddress("/oauth2/revoke")));
    request.httpMethod = "POST";
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.httpBody = dataFromString(OAuthHelper::formBody({{"client_id", configuration_.clientID},
                                                             {"client_secret", configuration_.clientSecret},
                                                             {"token", *token}}));
    session_
        ->dataTaskWithRequest(request, [](const std::optional<Data>&, const std::optional<HTTPURLResponse>&,
                                          const std::optional<Error>&) {})
        ->resume();
}

// -- tokens --

void BOXContentClient::grantTokens(std::vector<std::pair<std::string, std::string>> fields,
                                   GrantCompletion completion) {
    // Posts the given fields, plus the client id and secret, to the token endpoint. The completion
    // gets tokens, or an error together with a refusal code. The code is empty when there was no
    // answer or an unreadable one, and is the service's error string when the service refused;
    // renewTokens checks that string for invalid_grant.
    std::vector<URLQueryItem> form;
    for (auto& [name, value] : fields)
        form.push_back({name, value});
    form.push_back({"client_id", configuration_.clientID});
    form.push_back({"client_secret", configuration_.clientSecret});
    OAuthHelper::requestTokens(session_, apiAddress("/oauth2/token"), form,
                               [completion](const OAuthTokenReply& reply) {
                                   if (!reply.answered())
                                       return completion(std::nullopt, errorFromTransfer(reply.error), "");
                                   const auto& answer = reply.answer;
                                   if (answer.kind == OAuthTokenAnswer::Kind::granted)
                                       return completion(answer.tokens, std::nullopt, "");
                                   const bool refused = answer.kind == OAuthTokenAnswer::Kind::refused;
                                   completion(std::nullopt,
                                              kitError(BOXErrorCode::notAuthenticated,
                                                       refused ? "Box refused the sign-in: " + answer.error
                                                               : "The Box token answer cannot be read"),
                                              refused ? answer.error : "");
                               });
}

// Always hops to the main queue and calls the delegate there. A delegate that is already gone, an
// empty token or any error gives an error. A token that arrives together with an error still
// fails. The expiry date the delegate sends is not used.
void BOXContentClient::askDelegateForToken(TokenCompletion completion) {
    auto self = shared_from_this();
    DispatchQueue::main().async([self, completion] {
        std::shared_ptr<BOXAPIAccessTokenDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            delegate = self->tokenDelegate_.lock();
        }
        if (!delegate)
            return completion(std::nullopt,
                              kitError(BOXErrorCode::notAuthenticated, "No app-user token supplier"));
        delegate->fetchAccessTokenWithCompletion([completion](const std::optional<std::string>& token,
                                                              const std::optional<Date>&,
                                                              const std::optional<BOXError>& error) {
            if (token && !token->empty() && !error) return completion(token, std::nullopt);
            completion(std::nullopt, error.value_or(notAuthenticated()));
        });
    });
}

// An app user is renewed by asking the delegate again, with no refresh token and no expiry, and a
// delegate failure keeps the renewal's tokens. An OAuth 2 client needs a refresh token; without
// one the renewal fails without ending the sign-in.
void BOXContentClient::renewTokens(const std::optional<std::string>& refreshToken,
                                   std::function<void(Renewal::Outcome)> done) {
    BOXSignInKind kind;
    {
        std::lock_guard lock(mutex_);
        kind = kind_;
    }
    if (kind == BOXSignInKind::appUser) {
        askDelegateForToken(
            [done](const std::optional<std::string>& token, const std::optional<BOXError>& error) {
                if (!token) return done(Renewal::Outcome::failed(error));
                done(Renewal::Outcome::granted({*token, std::nullopt, std::nullopt}));
            });
        return;
    }
    if (!refreshToken) return done(Renewal::Outcome::failed(notAuthenticated()));
    grantTokens({{"grant_type", "refresh_token"}, {"refresh_token", *refreshToken}}, [done](
                                                                                         const std::optional<
                                                                                             OAuthTokens>&
                                                                                             tokens,
                                                                                         const std::optional<
                                                                                             BOXError>& error,
                                                                                         const std::string&
                                                                                             refusalCode) {
        // The expiry is left empty, so the renewal treats the new token as fresh until the service
        // refuses it. A grant without a new refresh token keeps the old one.
        if (tokens)
            return done(Renewal::Outcome::granted({tokens->accessToken, tokens->refreshToken, std::nullopt}));
        // Only invalid_grant ends the sign-in, through the renewal's refused-grant hook, which
        // forgets the account. Any other refusal, or a lost answer, keeps the tokens for a later
        // try.
        if (refusalCode == "invalid_grant")
            return done(Renewal::Outcome::refused(error.value_or(notAuthenticated())));
        done(Renewal::Outcome::failed(error));
    });
}

// Runs under the renewal's lock for each grant. Only a kept client that has a user writes
// anything. A failed save is ignored, leaving the older tokens in the store.
void BOXContentClient::keepTokens(const Renewal::Grant& grant) {
    BOXStoredAccount account;
    {
        std::lock_guard lock(mutex_);
        if (!kept_ || !user_) return;
        account = BOXStoredAccount{*user_, kind_, grant.accessToken, grant.refreshToken.value_or("")};
    }
    (void)BOXAccountStore::save(account);
}

// std::exchange clears kept_, so a repeated call does nothing. The map entry is erased only when
// it is this client, so a newer client for the same user stays registered.
void BOXContentClient::forgetAccount() {
    std::optional<BOXUser> user;
    bool kept = false;
    {
        std::lock_guard lock(mutex_);
        user = user_;
        kept = std::exchange(kept_, false);
    }
    if (!user || !kept) return;
    BOXAccountStore::remove(user->modelID);
    std::lock_guard lock(sharedMutex());
    const auto found = loadedClients().find(user->modelID);
    if (found != loadedClients().end() && found->second.get() == this) loadedClients().erase(found);
}

// -- exchanges --

std::string BOXContentClient::apiAddress(const std::string& path) const {
    return configuration_.apiBaseURL + path;
}

// Runs `exchange` with the authorization the exchange supplies. A cancelled request ends with
// neither an answer nor an error before anything is sent, and deliverBox then reports that as
// requestCancelled. A response claimed by the refused check does not reach `completion` from here.
// A failure to get a token becomes the failure given, or notAuthenticated.
void BOXContentClient::authorized(const std::shared_ptr<BOXRequest>& request, const URL& address,
                                  Exchange exchange, AnswerCompletion completion) {
    exchange_.send(
        address,
        [request, exchange, completion](const std::optional<std::string>& authorization,
                                        AuthorizedExchange<BOXError>::Refused refused) {
            if (request->isCancelled()) return completion(std::nullopt, std::nullopt);
            exchange(authorization, [completion, refused](const std::optional<Answer>& answer,
                                                          const std::optional<BOXError>& failure) {
                // Every response, whatever its status, is offered to the refused check first.
                if (answer && answer->response && refused(*answer->response)) return;
                completion(answer, failure);
            });
        },
        [completion](const std::optional<BOXError>& error) {
            completion(std::nullopt, error.value_or(notAuthenticated()));
        });
}

// A listing count, when given, limits the request's answer before it is sent. A transfer error is
// first passed through the count (answerFailure), so an answer cut off at the limit reports the
// count's error. Each send signs a fresh copy of the request. The status is not checked here; the
// caller judges it.
void BOXContentClient::sendData(const std::shared_ptr<BOXRequest>& request, URLRequest urlRequest,
                                AnswerCompletion completion, std::shared_ptr<ListingCount> listing) {
    if (listing) listing->limitAnswer(urlRequest);
    auto self = shared_from_this();
    authorized(
        request, urlRequest.url,
        [self, request, urlRequest, listing](const std::optional<std::string>& authorization,
                                             AnswerCompletion done) {
            URLRequest signedRequest = urlRequest;
            if (authorization) signedRequest.setValue(*authorization, "Authorization");
            auto task = self->session_->dataTaskWithRequest(
                signedRequest, [done, listing](const std::optional<Data>& data,
                                               const std::optional<HTTPURLResponse>& response,
                                               const std::optional<Error>& error) {
                    // Only with a listing count does a transfer error go through answerFailure.
                    if (error && listing)
                        return done(std::nullopt, errorFromTransfer(listing->answerFailure(*error)));
                    if (error || !response) return done(std::nullopt, errorFromTransfer(error));
                    done(Answer{response->statusCode(), data ? stringFromData(*data) : "", response},
                         std::nullopt);
                });
            request->setTask(task);
            task->resume();
        },
        std::move(completion));
}

// A status that isSuccessStatus rejects becomes the service's error read from the body. A
// successful body that does not parse as an item is a malformed answer.
std::shared_ptr<BOXRequest> BOXContentClient::sendForItem(URLRequest urlRequest, ItemCompletion completion) {
    auto request = std::make_shared<BOXRequest>();
    sendData(
        request, std::move(urlRequest),
        [request, completion](const std::optional<Answer>& answer, const std::optional<BOXError>& error) {
            if (!answer) return deliverBox<std::optional<BOXItem>>(request, completion, std::nullopt, error);
            if (!isSuccessStatus(answer->statusCode))
                return deliverBox<std::optional<BOXItem>>(
                    request, completion, std::nullopt,
                    BOXError::fromAnswer(answer->statusCode, answer->body));
            const auto value = parseStoredObject(answer->body);
            auto item = value ? BOXItem::fromJSON(*value) : std::nullopt;
            if (!item)
                return deliverBox<std::optional<BOXItem>>(request, completion, std::nullopt,
                                                          malformedBoxAnswer("no item"));
            deliverBox<std::optional<BOXItem>>(request, completion, std::move(item), std::nullopt);
        });
    return request;
}

namespace {

// A request that goes nowhere: its id cannot go into a path.
template <class Value, class Completion>
std::shared_ptr<BOXRequest> refusedID(const Completion& completion, const std::string& id) {
    // Nothing is sent, yet the error still arrives through deliverBox on the main queue, never
    // inside this call.
    auto request = std::make_shared<BOXRequest>();
    deliverBox<Value>(request, completion, Value{},
                      kitError(BOXErrorCode::invalidArgument, "Not a Box item id: \"" + id + "\""));
    return request;
}

} // namespace

// Asks only for id, name and login. finishSignIn uses it to check new tokens and to learn whose
// they are.
std::shared_ptr<BOXRequest> BOXContentClient::userInfo(UserCompletion completion) {
    auto request = std::make_shared<BOXRequest>();
    sendData(
        request, URLRequest(URL::URLWithString(apiAddress("/2.0/users/me?fields=id,name,login"))),
        [request, completion](const std::optional<Answer>& answer, const std::optional<BOXError>& error) {
            if (!answer) return deliverBox<std::optional<BOXUser>>(request, completion, std::nullopt, error);
            if (!isSuccessStatus(answer->statusCode))
                return deliverBox<std::optional<BOXUser>>(
                    request, completion, std::nullopt,
                    BOXError::fromAnswer(answer->statusCode, answer->body));
            const auto value = parseStoredObject(answer->body);
            auto user = value ? BOXUser::fromJSON(*value) : std::nullopt;
            if (!user)
                return deliverBox<std::optional<BOXUser>>(request, completion, std::nullopt,
                                                          malformedBoxAnswer("no user"));
            deliverBox<std::optional<BOXUser>>(request, completion, std::move(user), std::nullopt);
        });
    return request;
}

std::shared_ptr<BOXRequest> BOXContentClient::folderInfo(const std::string& folderID,
                                                         ItemCompletion completion) {
    if (!BOXItem::isItemID(folderID)) return refusedID<std::optional<BOXItem>>(completion, folderID);
    return sendForItem(
        URLRequest(URL::URLWithString(apiAddress("/2.0/folders/" + folderID + "?fields=" + allItemFields))),
        std::move(completion));
}

std::shared_ptr<BOXRequest> BOXContentClient::fileInfo(const std::string& fileID, ItemCompletion completion) {
    if (!BOXItem::isItemID(fileID)) return refusedID<std::optional<BOXItem>>(completion, fileID);
    return sendForItem(
        URLRequest(URL::URLWithString(apiAddress("/2.0/files/" + fileID + "?fields=" + allItemFields))),
        std::move(completion));
}

std::shared_ptr<BOXRequest> BOXContentClient::webLinkInfo(const std::string& webLinkID,
                                                          ItemCompletion completion) {
    if (!BOXItem::isItemID(webLinkID)) return refusedID<std::optional<BOXItem>>(completion, webLinkID);
    return sendForItem(URLRequest(URL::URLWithString(
                           apiAddress("/2.0/web_links/" + webLinkID + "?fields=" + allItemFields))),
                       std::move(completion));
}

// The name travels inside the JSON body, not in the path, so only the parent id is checked.
std::shared_ptr<BOXRequest> BOXContentClient::createFolder(const std::string& name,
                                                           const std::string& parentID,
                                                           ItemCompletion completion) {
    if (!BOXItem::isItemID(parentID)) return refusedID<std::optional<BOXItem>>(completion, parentID);
    return sendForItem(
        jsonRequest("POST", apiAddress("/2.0/folders"), {{"name", name}, {"parent", {{"id", parentID}}}}),
        std::move(completion));
}

// Starts paging at offset 0 with state shared across pages: the items read so far, the offsets
// already asked for (starting with 0), and one listing count that caps the whole listing.
std::shared_ptr<BOXRequest> BOXContentClient::folderItems(const std::string& folderID,
                                                          ItemsCompletion completion) {
    using Items = std::optional<std::vector<BOXItem>>;
    if (!BOXItem::isItemID(folderID)) return refusedID<Items>(completion, folderID);
    auto request = std::make_shared<BOXRequest>();
    listPage(request, folderID, 0, std::make_shared<std::vector<BOXItem>>(),
             std::make_shared<std::vector<std::int64_t>>(1, 0), std::make_shared<ListingCount>(),
             std::move(completion));
    return request;
}

// Fetches one page of up to listingPageLimit entries and appends them, then either asks for the
// next offset or delivers the whole list. A failure on any page delivers an error and drops the
// pages already read.
void BOXContentClient::listPage(const std::shared_ptr<BOXRequest>& request, const std::string& folderID,
                                std::int64_t offset, std::shared_ptr<std::vector<BOXItem>> items,
                                std::shared_ptr<std::vector<std::int64_t>> asked,
                                std::shared_ptr<ListingCount> listing, ItemsCompletion completion) {
    using Items = std::optional<std::vector<BOXItem>>;
    const std::string address =
        apiAddress("/2.0/folders/" + folderID + "/items?fields=" + allItemFields +
                   "&limit=" + std::to_string(listingPageLimit) + "&offset=" + std::to_string(offset));
    auto self = shared_from_this();
    sendData(
        request, URLRequest(URL::URLWithString(address)),
        [self, request, folderID, offset, items, asked, listing,
         completion](const std::optional<Answer>& answer, const std::optional<BOXError>& error) {
            if (!answer) return deliverBox<Items>(request, completion, std::nullopt, error);
            if (!isSuccessStatus(answer->statusCode))
                return deliverBox<Items>(request, completion, std::nullopt,
                                         BOXError::fromAnswer(answer->statusCode, answer->body));
            const auto value = parseStoredObject(answer->body);
            if (!value || !value->is_object() || !value->contains("entries") ||
                !(*value)["entries"].is_array())
                return deliverBox<Items>(request, completion, std::nullopt,
                                         malformedBoxAnswer("no list of entries"));
            // A listing that keeps announcing more entries ends at the listing cap.
            if (!listing->addPage(answer->body.size(), (*value)["entries"].size()))
                return deliverBox<Items>(request, completion, std::nullopt,
                                         errorFromTransfer(listing->passedError()));
            // One unreadable entry fails the whole listing rather than being skipped.
            for (const auto& entry : (*value)["entries"]) {
                auto item = BOXItem::fromJSON(entry);
                if (!item)
                    return deliverBox<Items>(request, completion, std::nullopt,
                                             malformedBoxAnswer("an entry"));
                items->push_back(std::move(*item));
            }
            // When the answer states the page's own offset, it overrides the offset asked for. A
            // non-integer offset or total fails the listing.
            std::int64_t pageOffset = offset;
            std::optional<std::int64_t> total;
            for (const auto& [member, target] : {std::pair{"offset", &pageOffset}}) {
                if (!value->contains(member)) continue;
                if (!(*value)[member].is_number_integer())
                    return deliverBox<Items>(request, completion, std::nullopt,
                                             malformedBoxAnswer("the offset"));
                *target = (*value)[member].get<std::int64_t>();
            }
            if (value->contains("total_count")) {
                if (!(*value)["total_count"].is_number_integer())
                    return deliverBox<Items>(request, completion, std::nullopt,
                                             malformedBoxAnswer("the total count"));
                total = (*value)["total_count"].get<std::int64_t>();
            }
            const auto pageSize = static_cast<std::int64_t>((*value)["entries"].size());
            // Guards the next-offset sum: a negative offset, or one so large that adding the page
            // size would pass INT64_MAX, counts as malformed.
            if (pageOffset < 0 || pageOffset > INT64_MAX - pageSize)
                return deliverBox<Items>(request, completion, std::nullopt, malformedBoxAnswer("the offset"));
            const std::int64_t next = pageOffset + pageSize;
            const bool askedBefore = std::find(asked->begin(), asked->end(), next) != asked->end();
            // Paging stops at an empty page, once next reaches the total, or when next was asked
            // for already, which ends the listing if the service keeps repeating an offset. With
            // 100-entry pages and a total of 250, it asks for 100 and then 200; the last page
            // brings 50, so next is 250, equal to the total, and all 250 items are delivered.
            if (pageSize == 0 || (total && next >= *total) || askedBefore)
                return deliverBox<Items>(request, completion, *items, std::nullopt);
            asked->push_back(next);
            // Each page is asked for from the previous page's completion, with the same
            // BOXRequest, so cancelling that request keeps the next page from being sent.
            self->listPage(request, folderID, next, items, asked, listing, completion);
        },
        listing);
}

// An id that isItemID rejects is reported through the main queue without sending anything. A
// success status means the file is deleted; any other status gives the service's error read from
// the body.
std::shared_ptr<BOXRequest> BOXContentClient::deleteFile(const std::string& fileID,
                                                         ErrorCompletion completion) {
    if (!BOXItem::isItemID(fileID)) {
        auto request = std::make_shared<BOXRequest>();
        deliverError(request, completion, kitError(BOXErrorCode::invalidArgument, "Not a Box item id"));
        return request;
    }
    URLRequest urlRequest(URL::URLWithString(apiAddress("/2.0/files/" + fileID)));
    urlRequest.httpMethod = "DELETE";
    auto request = std::make_shared<BOXRequest>();
    sendData(
        request, urlRequest,
        [request, completion](const std::optional<Answer>& answer, const std::optional<BOXError>& error) {
            if (!answer) return deliverError(request, completion, error);
            deliverError(request, completion,
                         isSuccessStatus(answer->statusCode) ? std::nullopt
                                                             : std::optional<BOXError>(BOXError::fromAnswer(
                                                                   answer->statusCode, answer->body)));
        });
    return request;
}

std::shared_ptr<BOXRequest> BOXContentClient::deleteFolder(const std::string& folderID,
                                                           ErrorCompletion completion) {
    auto request = std::make_shared<BOXRequest>();
    if (!BOXItem::isItemID(folderID)) {
        deliverError(request, completion, kitError(BOXErrorCode::invalidArgument, "Not a Box item id"));
        return request;
    }
    // recursive=true deletes the folder together with everything in it.
    URLRequest urlRequest(URL::URLWithString(apiAddress("/2.0/folders/" + folderID + "?recursive=true")));
    urlRequest.httpMethod = "DELETE";
    sendData(
        request, urlRequest,
        [request, completion](const std::optional<Answer>& answer, const std::optional<BOXError>& error) {
            if (!answer) return deliverError(request, completion, error);
            deliverError(request, completion,
                         isSuccessStatus(answer->statusCode) ? std::nullopt
                                                             : std::optional<BOXError>(BOXError::fromAnswer(
                                                                   answer->statusCode, answer->body)));
        });
    return request;
}

// -- content --

std::shared_ptr<BOXRequest> BOXContentClient::downloadFile(const std::string& fileID,
                                                           const std::string& localPath,
                                                           ProgressHandler progress,
                                                           ErrorCompletion completion,
                                                           std::optional<std::uint64_t> declaredBytes) {
    // Downloads into a temporary file in the target's own folder, moves it to a hidden transient
    // name there, and then moves it to localPath, so localPath receives the file only in that
    // final move. A localPath without a slash uses the current folder ".".
    auto request = std::make_shared<BOXRequest>();
    if (!BOXItem::isItemID(fileID)) {
        deliverError(request, completion, kitError(BOXErrorCode::invalidArgument, "Not a Box item id"));
        return request;
    }
    const auto slash = localPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : localPath.substr(0, slash);
    auto self = shared_from_this();
    const URL address = URL::URLWithString(apiAddress("/2.0/files/" + fileID + "/content"));
    authorized(
        request, address,
        [self, request, address, localPath, folder, progress,
         declaredBytes](const std::optional<std::string>& authorization, AnswerCompletion done) {
            URLRequest urlRequest(address);
            // The content is answered with a redirect to the download host; the token stays behind.
            if (authorization) urlRequest.setValue(*authorization, "Authorization");
            // The task id is known only after the task exists but is read in the task's
            // completion, so the two share it through a pointer.
            auto identifier = std::make_shared<std::uint64_t>(0);
            auto task = self->session_->downloadTaskWithRequest(
                urlRequest,
                [self, identifier, localPath, folder, done](const std::optional<URL>& location,
                                                            const std::optional<HTTPURLResponse>& response,
                                                            const std::optional<Error>& error) {
                    // Progress tracking for the task ends first, whatever the outcome.
                    self->progress_->forget(*identifier);
                    if (error || !response || !location) return done(std::nullopt, errorFromTransfer(error));
                    auto& files = NSFileManager::defaultManager();
                    if (!isSuccessStatus(response->statusCode())) {
                        // A failed answer's file goes before the completion runs.
                        (void)files.removeItemAtPath(location->path());
                        // A failed status is passed on as an answer with an empty body, and the
                        // completion below turns it into the service's error.
                        return done(Answer{response->statusCode(), "", response}, std::nullopt);
                    }
                    const std::string hidden = folder + "/" + transientFileName(TransientRoad::boxDownload);
                    // The first move takes the file out of the session's location into the target
                    // folder under a hidden name.
                    if (!files.moveItemAtPath(location->path(), hidden))
                        return done(std::nullopt,
                                    kitError(BOXErrorCode::localFile, "The download could not be written"));
                    // If the final name cannot be taken (an existing file there, for one), the
                    // hidden copy is removed so no stray file stays in the folder.
                    if (!files.moveItemAtPath(hidden, localPath)) {
                        (void)files.removeItemAtPath(hidden);
                        return done(std::nullopt,
                                    kitError(BOXErrorCode::localFile,
                                             "The download's name is taken or cannot be written"));
                    }
                    done(Answer{response->statusCode(), "", response}, std::nullopt);
                });
            // Written in the folder it lands in, and no byte past the count declared for it.
            task->setTemporaryDirectory(folder);
            task->setDeclaredBodyBytes(declaredBytes);
            *identifier = task->taskIdentifier();
            // Progress is reported only when a handler is given, keyed by the task id.
            if (progress) self->progress_->track(*identifier, progress);
            request->setTask(task);
            task->resume();
        },
        [request, completion](const std::optional<Answer>& answer, const std::optional<BOXError>& error) {
            // Only the status decides the outcome; the downloaded content is never read as text.
            if (!answer) return deliverError(request, completion, error);
            deliverError(request, completion,
                         isSuccessStatus(answer->statusCode)
                             ? std::nullopt
                             : std::optional<BOXError>(BOXError::fromAnswer(answer->statusCode, "")));
        });
    return request;
}

// Sends one multipart POST to the upload host: an attributes part with the name and parent id as
// JSON, then a file part with the bytes. When checkForCorruptionInTransit is set, the SHA-1 hex of
// the bytes is sent as a header.
std::shared_ptr<BOXRequest> BOXContentClient::uploadFile(const std::string& folderID, const Data& bytes,
                                                         const std::string& name,
                                                         bool checkForCorruptionInTransit,
                                                         ProgressHandler progress,
                                                         ItemCompletion completion) {
    if (!BOXItem::isItemID(folderID)) return refusedID<std::optional<BOXItem>>(completion, folderID);
    const std::string attributes = jsonText({{"name", name}, {"parent", {{"id", folderID}}}});
    MultipartFormWriter writer("box-kit-");
    (void)writer.appendPart({{"Content-Disposition", MultipartFormWriter::formDataDisposition("attributes")}},
                            dataFromString(attributes));
    // Neither part can be refused: fixed fields and an escaped name. The attributes carry the name as it is.
    (void)writer.appendPart({{"Content-Disposition", MultipartFormWriter::formDataDisposition("file", name)},
                             {"Content-Type", "application/octet-stream"}},
                            bytes);
    URLRequest urlRequest(URL::URLWithString(configuration_.uploadBaseURL + "/api/2.0/files/content"));
    urlRequest.httpMethod = "POST";
    urlRequest.setValue(writer.contentType("form-data"), "Content-Type");
    if (checkForCorruptionInTransit) urlRequest.setValue(sha1Hex(bytes), "Content-MD5");
    auto request = std::make_shared<BOXRequest>();
    auto self = shared_from_this();
    // The body is built once and shared by the first send and by any retry after a renewal.
    const HTTPBody body = writer.body();
    authorized(
        request, urlRequest.url,
        [self, request, urlRequest, body, progress](const std::optional<std::string>& authorization,
                                                    AnswerCompletion done) {
            URLRequest signedRequest = urlRequest;
            if (authorization) signedRequest.setValue(*authorization, "Authorization");
            auto identifier = std::make_shared<std::uint64_t>(0);
            auto task = self->session_->uploadTaskWithRequest(
                signedRequest, body,
                [self, identifier, done](const std::optional<Data>& data,
                                         const std::optional<HTTPURLResponse>& response,
                                         const std::optional<Error>& error) {
                    // Progress tracking ends before the answer is judged, on every outcome.
                    self->progress_->forget(*identifier);
                    if (error || !response) return done(std::nullopt, errorFromTransfer(error));
                    done(Answer{response->statusCode(), data ? stringFromData(*data) : "", response},
                         std::nullopt);
                });
            *identifier = task->taskIdentifier();
            if (progress) self->progress_->track(*identifier, progress);
            request->setTask(task);
            task->resume();
        },
        [request, completion](const std::optional<Answer>& answer, const std::optional<BOXError>& error) {
            using Item = std::optional<BOXItem>;
            if (!answer) return deliverBox<Item>(request, completion, std::nullopt, error);
            if (!isSuccessStatus(answer->statusCode))
                return deliverBox<Item>(request, completion, std::nullopt,
                                        BOXError::fromAnswer(answer->statusCode, answer->body));
            const auto value = parseStoredObject(answer->body);
            // The upload answer must be a list holding exactly one entry, the new file. Zero
            // entries, or more than one, count as malformed.
            const bool listed = value && value->is_object() && value->contains("entries") &&
                                (*value)["entries"].is_array() && (*value)["entries"].size() == 1;
            auto item = listed ? BOXItem::fromJSON((*value)["entries"][0]) : std::nullopt;
            if (!item)
                return deliverBox<Item>(request, completion, std::nullopt,
                                        malformedBoxAnswer("no uploaded file"));
            deliverBox<Item>(request, completion, std::move(item), std::nullopt);
        });
    return request;
}

// Asks for a PNG thumbnail at least size by size. Unlike the other calls, only status 200 is
// accepted, and the body text is turned back into bytes and decoded.
std::shared_ptr<BOXRequest> BOXContentClient::thumbnail(const std::string& fileID, int size,
                                                        ImageCompletion completion) {
    using Image = std::shared_ptr<UIImage>;
    if (!BOXItem::isItemID(fileID)) return refusedID<Image>(completion, fileID);
    const std::string side = std::to_string(size);
    auto request = std::make_shared<BOXRequest>();
    sendData(
        request,
        URLRequest(URL::URLWithString(
            apiAddress("/2.0/files/" + fileID + "/thumbnail.png?min_height=" + side + "&min_width=" + side))),
        [request, completion](const std::optional<Answer>& answer, const std::optional<BOXError>& error) {
            if (!answer) return deliverBox<Image>(request, completion, nullptr, error);
            if (answer->statusCode != 200)
                return deliverBox<Image>(request, completion, nullptr,
                                         BOXError::fromAnswer(answer->statusCode, answer->body));
            // A body that does not decode as a PNG is reported as a malformed answer rather than
            // as an empty image.
            auto image = imageWithPNGData(dataFromString(answer->body));
            if (!image)
                return deliverBox<Image>(request, completion, nullptr,
                                         malformedBoxAnswer("the thumbnail is not a PNG image"));
            deliverBox<Image>(request, completion, std::move(image), std::nullopt);
        });
    return request;
}
