#pragma once

#include "platform/foundation/NSProgress.h"
#include "platform/foundation/URL.h"
#include "platform/kits/AuthorizedExchange.h"
#include "platform/kits/onedrive/ODAppConfiguration.h"
#include "platform/kits/onedrive/ODChildrenRequest.h"
#include "platform/kits/onedrive/ODContentRequest.h"
#include "platform/kits/onedrive/ODError.h"
#include "platform/kits/onedrive/ODItem.h"
#include "platform/kits/onedrive/ODItemReference.h"
#include "platform/kits/onedrive/ODPermission.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NSOperationQueue;
class URLSessionTransferProgress;
class URLSession;

// Whether a children listing asks for each item's thumbnail sets too.
enum class ODThumbnailExpansion { none, thumbnails };

// The OneDrive kit's signed-in client over Microsoft Graph ("<graph>/me/drive/..."). It holds the access
// token in memory and the refresh token in the keychain store (account refreshTokenAccount): a stored
// refresh token is a stored client. Every request carries the access token as a bearer token, to the Graph
// address only, through AuthorizedExchange: when Graph answers 401 the client renews the token once and
// sends the request once more. A refresh token the service refuses ("invalid_grant") ends the sign-in: the
// stored one is removed, so the next browser asks for a new sign-in. Names and ids put into an address are
// escaped as path segments. Tokens never reach a console line or an error text.
//
// Threads: every member may be called from any thread, except authenticatedClientWithCompletion (main
// thread). Completions run exactly once, never before the call returns, on the kit's callback queue
// (callbackQueue(), one at a time); callers hop to the main queue before touching the interface.
class ODClient : public std::enable_shared_from_this<ODClient> {
  public:
    using ClientCompletion =
        std::function<void(std::shared_ptr<ODClient> client, std::optional<ODError> error)>;
    // One page: its items (entries without an id are left out), and the next page's request when the
    // answer links to one below the Graph address that this listing has not asked for yet.
    using ChildrenCompletion =
        std::function<void(std::vector<ODItem> items, std::optional<ODChildrenRequest> nextRequest,
                           std::optional<ODError> error)>;
    using ItemCompletion = std::function<void(std::optional<ODItem> item, std::optional<ODError> error)>;
    // The downloaded file, removed when the completion returns: move it away inside.
    using DownloadCompletion = std::function<void(std::optional<URL> location, std::optional<ODError> error)>;
    using ErrorCompletion = std::function<void(std::optional<ODError> error)>;
    using PermissionCompletion =
        std::function<void(std::optional<ODPermission> permission, std::optional<ODError> error)>;
    // The copy when the service made it at once; else, while it still copies (202), the address that tells
    // how far it has come.
    using CopyCompletion = std::function<void(
        std::optional<ODItem> item, std::optional<std::string> monitorAddress, std::optional<ODError> error)>;

    static constexpr std::string_view refreshTokenAccount = "onedrive_refresh_token";
    // The registration, scopes and addresses every client made afterwards uses.
    static void setConfiguration(ODAppConfiguration configuration);
    static ODAppConfiguration configuration();
    static NSOperationQueue& callbackQueue();

    // The client of an earlier sign-in (a stored refresh token); none without one.
    static std::shared_ptr<ODClient> loadCurrentClient();
    // The stored client, else a new one from the interactive sign-in (ODSignIn), whose refresh token is then
    // stored. Main thread.
    static void authenticatedClientWithCompletion(ClientCompletion completion);

    // The tokens it starts with: none for the access token means it renews before the first request.
    ODClient(ODAppConfiguration configuration, std::optional<std::string> accessToken,
             std::optional<std::string> refreshToken);
    ~ODClient();
    ODClient(const ODClient&) = delete;
    ODClient& operator=(const ODClient&) = delete;

    static constexpr std::string_view noThumbnailsFlag = "NoThumbnails";
    // The configuration's service flags.
    const std::vector<std::string>& serviceFlags() const { return configuration_.serviceFlags; }

    // -- requests --
    ODChildrenRequest childrenRequest(const std::string& itemID, ODThumbnailExpansion expansion) const;
    void getChildren(const ODChildrenRequest& request, ChildrenCompletion completion);
    ODContentRequest contentRequestForItem(const std::string& itemID) const;
    ODContentRequest contentRequestForPath(const std::string& parentID, const std::string& name) const;
    // Downloads to a temporary file; the progress moves with the bytes received (its total is the
    // announced length unless the caller set one).
    std::shared_ptr<NSProgress> download(const ODContentRequest& request, DownloadCompletion completion);
    // Sends the file's whole content (PUT); the progress moves with the bytes sent. A file longer than the
    // configuration's simpleUploadLimit goes up through an upload session instead: createUploadSession
    // (replacing an item of that name, with the request's If-Match), then the file's byte ranges in turn to
    // the upload address the service gave, which carries its own authorization (the bearer token is never
    // sent there); the progress counts the whole file.
    std::shared_ptr<NSProgress> upload(const ODContentRequest& request, const URL& fileURL,
                                       ItemCompletion completion);
    // Creates the item (a folder: with folder set) among the parent's children.
    void addChild(const std::string& parentID, const ODItem& item, ItemCompletion completion);
    // Deletes the item; with ifMatch, only while its entity tag is still that one (412 otherwise).
    void deleteItem(const std::string& itemID, const std::optional<std::string>& ifMatch,
                    ErrorCompletion completion);
    // Sends only the members of changes that are set (a name, a parent reference).
    void updateItem(const std::string& itemID, const ODItem& changes, ItemCompletion completion);
    void copyItem(const std::string& itemID, const std::string& name, const ODItemReference& parent,
                  const std::optional<std::string>& conflictBehavior, CopyCompletion completion);
    // A sharing link of that kind ("view", "edit").
    void createLink(const std::string& itemID, const std::string& type, PermissionCompletion completion);
    // Forgets both tokens and removes the stored sign-in; every later request fails with an authentication
    // error. The completion hears an error only when the keychain store could not be changed.
    void signOut(ErrorCompletion completion);
    // False after signOut, and once the service refused the refresh token (the stored sign-in is gone then).
    bool isSignedIn() const { return renewal_->isSignedIn(); }
    // False for a client of an interactive sign-in whose refresh token the keychain store could not keep;
    // true for every other client (a stored sign-in has nothing to save).
    bool signInSaved() const { return signInSaved_; }

  private:
    struct UploadSession;
    using AnswerCompletion =
        std::function<void(const std::optional<HTTPURLResponse>& response, const std::string& body,
                           const std::optional<ODError>& error)>;
    using Renewal = TokenRenewal<ODError>;
    using Exchange = AuthorizedExchange<ODError>;

    std::string itemAddress(const std::string& itemID) const;
    // The request through the authorised exchange; a failure to get a token comes on the callback queue.
    void sendAuthorized(const URLRequest& request, Exchange::RequestTransfer transfer,
                        std::function<void(const ODError&)> fail);
    // A JSON request (body: none, or the JSON text) with the bearer token.
    // A listing's page is held to what its listing has left under the listing cap.
    void sendRequest(URLRequest request, AnswerCompletion completion,
                     std::shared_ptr<ListingCount> listing = nullptr);
    static URLRequest jsonRequest(const std::string& method, const std::string& address,
                                  const nlohmann::json& body);
    void sendForItem(URLRequest request, ItemCompletion completion);
    void startUploadSession(const ODContentRequest& request, const std::shared_ptr<UploadSession>& session);
    // PUTs the next range of the file to the session's upload address.
    void sendUploadFragment(const std::shared_ptr<UploadSession>& session);

    const ODAppConfiguration configuration_;
    const std::shared_ptr<URLSessionTransferProgress> progress_;
    const std::shared_ptr<URLSession> session_;
    const std::shared_ptr<Renewal> renewal_;
    const Exchange exchange_;
    bool signInSaved_ = true;
};
