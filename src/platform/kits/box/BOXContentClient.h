#pragma once

#include "platform/foundation/Data.h"
#include "platform/kits/AuthorizedExchange.h"
#include "platform/kits/ListingLimit.h"
#include "platform/kits/box/BOXAPIAccessTokenDelegate.h"
#include "platform/kits/box/BOXAccountStore.h"
#include "platform/kits/box/BOXError.h"
#include "platform/kits/box/BOXItem.h"
#include "platform/kits/box/BOXKitConfiguration.h"
#include "platform/kits/box/BOXRequest.h"
#include "platform/kits/box/BOXUser.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/uikit/UIImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class BOXTransferProgress;
class URLSession;
struct OAuthTokens;

// The Box client kit: one client per signed-in account over Box's REST API (2.0, JSON, bearer tokens).
//
// Accounts: a new client (clientForNewSession) has no account until authenticateWithCompletion signs one
// in: through the sign-in sheet (OAuth 2, authorization code) or, when the client has an access-token
// delegate, with a token that delegate supplies (an app user). The user's account (GET /2.0/users/me) is
// then kept with its tokens in the keychain store (BOXAccountStore) and survives a restart: users() lists
// the accounts, clientForUser gives the one client of an account. logOut() revokes an OAuth 2 token and
// forgets the account.
//
// Requests carry the account's access token to the API and upload hosts only, through AuthorizedExchange: an
// answer 401 renews the token once (the refresh grant for OAuth 2; the delegate for an app user) and sends
// the request once more. A refresh token the service refuses ("invalid_grant") ends the sign-in: the
// account and its tokens are forgotten as by logOut (nothing to revoke), so the accounts screen asks for a
// new sign-in. Only ids of digits go into a path: any other id fails its request with
// BOXErrorCode::invalidArgument and sends nothing.
//
// Threads: every member on the main thread. Each request's completion runs exactly once, on the main
// queue, never before the call returns; progress handlers run on the main queue too. Console lines never
// show a token.
class BOXContentClient : public std::enable_shared_from_this<BOXContentClient> {
  public:
    using UserCompletion =
        std::function<void(const std::optional<BOXUser>& user, const std::optional<BOXError>& error)>;
    using ItemCompletion =
        std::function<void(const std::optional<BOXItem>& item, const std::optional<BOXError>& error)>;
    using ItemsCompletion = std::function<void(const std::optional<std::vector<BOXItem>>& items,
                                               const std::optional<BOXError>& error)>;
    using ErrorCompletion = std::function<void(const std::optional<BOXError>& error)>;
    using ImageCompletion =
        std::function<void(const std::shared_ptr<UIImage>& image, const std::optional<BOXError>& error)>;
    // (bytes done, bytes expected; 0 while unknown)
    using ProgressHandler = std::function<void(std::int64_t done, std::int64_t expected)>;

    // The fields asked for when a listing or an information request wants all of them.
    static constexpr const char* allItemFields =
        "type,id,sequence_id,etag,name,description,size,created_at,modified_at,comment_count,owned_by,url";
    // Entries asked per page of a listing (the service's largest page).
    static constexpr int listingPageLimit = 1000;

    static void setConfiguration(BOXKitConfiguration configuration);
    static BOXKitConfiguration configuration();

    // The signed-in users, in the order they signed in.
    static std::vector<BOXUser> users();
    // The one client of a signed-in user; none when the user is not signed in.
    static std::shared_ptr<BOXContentClient> clientForUser(const BOXUser& user);
    // A client with no account, for authenticateWithCompletion.
    static std::shared_ptr<BOXContentClient> clientForNewSession();
    // Forgets the clients made so far, as a new process would start (tests).
    static void forgetLoadedClients();

    explicit BOXContentClient(BOXKitConfiguration configuration);
    ~BOXContentClient();
    BOXContentClient(const BOXContentClient&) = delete;
    BOXContentClient& operator=(const BOXContentClient&) = delete;

    std::optional<BOXUser> user() const;
    BOXSignInKind authenticationKind() const;
    // The access token the client now holds; none before sign-in and after sign-out.
    std::optional<std::string> accessToken() const;
    void setAccessTokenDelegate(std::weak_ptr<BOXAPIAccessTokenDelegate> delegate);

    // Signs an account in (see above). A cancelled sheet or refused access ends with
    // BOXErrorCode::userCancelled in the kit's domain. When the account is already signed in through another
    // client, that client stays the account's client and this one holds the new token in memory only.
    void authenticateWithCompletion(UserCompletion completion);
    // Revokes an OAuth 2 token (its answer is not awaited), forgets the account and its tokens; later
    // requests fail with BOXErrorCode::notAuthenticated.
    void logOut();

    std::shared_ptr<BOXRequest> userInfo(UserCompletion completion);
    std::shared_ptr<BOXRequest> folderInfo(const std::string& folderID, ItemCompletion completion);
    // Every page of the folder's entries, with all fields. The listing ends at an empty page, at the total
    // the service announced, or at an offset it has already asked for; an unreadable page fails it.
    std::shared_ptr<BOXRequest> folderItems(const std::string& folderID, ItemsCompletion completion);
    std::shared_ptr<BOXRequest> createFolder(const std::string& name, const std::string& parentID,
                                             ItemCompletion completion);
    std::shared_ptr<BOXRequest> fileInfo(const std::string& fileID, ItemCompletion completion);
    std::shared_ptr<BOXRequest> webLinkInfo(const std::string& webLinkID, ItemCompletion completion);
    std::shared_ptr<BOXRequest> deleteFile(const std::string& fileID, ErrorCompletion completion);
    // Deletes the folder with everything in it.
    std::shared_ptr<BOXRequest> deleteFolder(const std::string& folderID, ErrorCompletion completion);
    // Downloads the file's content to localPath, never replacing: the bytes go to a hidden file beside it,
    // which becomes localPath only after a 2xx answer and only while that name is free. Any other end leaves
    // nothing behind.
    std::shared_ptr<BOXRequest> downloadFile(const std::string& fileID, const std::string& localPath,
                                             ProgressHandler progress, ErrorCompletion completion);
    // Uploads the bytes as a new file of that name into the folder; with the in-transit check the request
    // carries the bytes' SHA-1 (header "Content-MD5", as the service names it) and the service refuses
    // bytes that do not match it.
    std::shared_ptr<BOXRequest> uploadFile(const std::string& folderID, const Data& bytes,
                                           const std::string& name, bool checkForCorruptionInTransit,
                                           ProgressHandler progress, ItemCompletion completion);
    // The file's PNG thumbnail of at least size × size pixels.
    std::shared_ptr<BOXRequest> thumbnail(const std::string& fileID, int size, ImageCompletion completion);

  private:
    struct Answer {
        int statusCode = 0;
        std::string body;
        std::optional<HTTPURLResponse> response;
    };
    using AnswerCompletion =
        std::function<void(const std::optional<Answer>& answer, const std::optional<BOXError>& error)>;
    using TokenCompletion =
        std::function<void(const std::optional<std::string>& token, const std::optional<BOXError>& error)>;
    // Starts one exchange with the "Authorization" value to send (none: send without); it ends through
    // `done`.
    using Exchange =
        std::function<void(const std::optional<std::string>& authorization, AnswerCompletion done)>;
    using Renewal = TokenRenewal<BOXError>;

    std::string apiAddress(const std::string& path) const;
    // Runs the exchange to the address through the authorised exchange: a 401 renews the token and runs it
    // once more.
    void authorized(const std::shared_ptr<BOXRequest>& request, const URL& address, Exchange exchange,
                    AnswerCompletion completion);
    void renewTokens(const std::optional<std::string>& refreshToken,
                     std::function<void(Renewal::Outcome)> done);
    // Keeps the account's new tokens, when this client is the account's client.
    void keepTokens(const Renewal::Grant& grant);
    // Forgets the account whose refresh token the service refused.
    void forgetAccount();
    void askDelegateForToken(TokenCompletion completion);
    // The tokens, or the error and the service's code for a refused grant ("invalid_grant").
    using GrantCompletion =
        std::function<void(const std::optional<OAuthTokens>& tokens, const std::optional<BOXError>& error,
                           const std::string& refusalCode)>;
    // Posts a grant to the token endpoint with the client's id and secret.
    void grantTokens(std::vector<std::pair<std::string, std::string>> fields, GrantCompletion completion);
    void finishSignIn(const std::string& accessToken, const std::string& refreshToken, BOXSignInKind kind,
                      UserCompletion completion);

    // A data exchange of the request with the JSON answer read as an item.
    std::shared_ptr<BOXRequest> sendForItem(URLRequest request, ItemCompletion completion);
    // A listing's page is held to what its listing has left under the listing cap.
    void sendData(const std::shared_ptr<BOXRequest>& request, URLRequest urlRequest,
                  AnswerCompletion completion, std::shared_ptr<ListingCount> listing = nullptr);
    void listPage(const std::shared_ptr<BOXRequest>& request, const std::string& folderID,
                  std::int64_t offset, std::shared_ptr<std::vector<BOXItem>> items,
                  std::shared_ptr<std::vector<std::int64_t>> asked, std::shared_ptr<ListingCount> listing,
                  ItemsCompletion completion);

    const BOXKitConfiguration configuration_;
    const std::shared_ptr<BOXTransferProgress> progress_;
    const std::shared_ptr<URLSession> session_;

    mutable std::mutex mutex_;
    std::optional<BOXUser> user_;
    BOXSignInKind kind_ = BOXSignInKind::oauth2;
    // This client is its account's client: its tokens are kept in the store.
    bool kept_ = false;
    std::weak_ptr<BOXAPIAccessTokenDelegate> tokenDelegate_;
    const std::shared_ptr<Renewal> renewal_;
    const AuthorizedExchange<BOXError> exchange_;
};
