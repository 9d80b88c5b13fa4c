#pragma once

#include "cloud/sugarsync/SSHttpFetcher.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "cloud/sugarsync/SugarSyncAlbum.h"
#include "cloud/sugarsync/SugarSyncCollection.h"
#include "cloud/sugarsync/SugarSyncContact.h"
#include "cloud/sugarsync/SugarSyncError.h"
#include "cloud/sugarsync/SugarSyncFile.h"
#include "cloud/sugarsync/SugarSyncFileVersion.h"
#include "cloud/sugarsync/SugarSyncFolder.h"
#include "cloud/sugarsync/SugarSyncFolderEntry.h"
#include "cloud/sugarsync/SugarSyncLoginWindow.h"
#include "cloud/sugarsync/SugarSyncReceivedShare.h"
#include "cloud/sugarsync/SugarSyncTransfer.h"
#include "cloud/sugarsync/SugarSyncUser.h"
#include "cloud/sugarsync/SugarSyncWorkspace.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/kits/AuthorizedExchange.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Whether a transcoded image is cut to a square.
enum class SugarSyncImageShape { asIs, square };

// The one client of the SugarSync REST service (XML over HTTPS): sign-in with user name and password to a
// refresh token (kept in the keychain store under "sugarSyncRefreshToken"), short-lived access tokens
// fetched with it, and the service's resources (collections, folders, files and their bytes).
//
// Protocol: main thread only. Every operation calls its block exactly once, on the main thread — at once
// when nothing has to be sent (a cached user, a refresh that failed), else when the exchange has ended —
// results first and the error last; lists are empty, never absent, on failure. A request keeps its client
// alive until its block has run. Requests may overlap; they share only the token state:
//   fresh (no refresh token; requests go out without a token and without refreshing) → signed in (refresh
//   token, no usable access token) → authorized (access token not expired by the 60-second rule). A request
//   that needs a new access token while no refresh token is held sends nothing and ends with error 401.
//   While a token request is out, other requests go out at once with the token held at that moment.
//   A request that carried an access token and was answered 401 is sent once more with a renewed token
//   (renewed by it, by a renewal already out, or by another request meanwhile: AuthorizedExchange); a
//   second 401 is its error. Sign-in and token requests are never repeated. An expiry that cannot be trusted
//   makes every later request refresh first, for the client's whole life. A token request answered 401 means
//   the service no longer takes the refresh token: the client forgets the sign-in as signOut does (the
//   keychain's refresh token too), and a sign-in that met it goes on with the user name and password.
// Errors: domain "SugarSyncClientDomain" with the HTTP status (300 or more) or 699 (an answer without the
// "Location" or the element the operation needs), or the transport's own error, unchanged.
class SugarSyncClient : public std::enable_shared_from_this<SugarSyncClient> {
  public:
    using Nodes = std::vector<SSXMLNodeDictionary>;
    using ErrorHandler = std::function<void(std::optional<SugarSyncError> error)>;
    using LoginHandler = std::function<void(int result, std::optional<SugarSyncError> error)>;
    using FetcherURLHandler = std::function<void(std::shared_ptr<SSHttpFetcher> fetcher,
                                                 std::optional<URL> location, std::optional<SugarSyncError>)>;
    using URLHandler = std::function<void(std::optional<URL> location, std::optional<SugarSyncError>)>;
    using URLNodesHandler = std::function<void(std::optional<URL> location, std::optional<Nodes> nodes,
                                               std::optional<SugarSyncError>)>;
    using FetcherDataHandler = std::function<void(std::shared_ptr<SSHttpFetcher> fetcher, std::optional<Data>,
                                                  std::optional<SugarSyncError>)>;
    using DataHandler = std::function<void(std::optional<Data> bytes, std::optional<SugarSyncError>)>;
    using DataNodesHandler = std::function<void(std::optional<Data> bytes, std::optional<Nodes> nodes,
                                                std::optional<SugarSyncError>)>;
    template <class Model>
    using ModelHandler = std::function<void(std::shared_ptr<Model>, std::optional<SugarSyncError>)>;
    template <class Item>
    using ListHandler = std::function<void(std::vector<Item>, std::optional<SugarSyncError>)>;
    // The wall clock the expiry rule reads; tests set their own.
    using DateSource = std::function<Date()>;

    static constexpr int loginSucceeded = 2;
    static constexpr int loginFailed = 1;
    static constexpr std::int64_t missingDataCode = 699;

    // Makes a client and keeps it as the shared instance, replacing any earlier one, under a class-wide
    // lock. Sends nothing. The service's address is read from the configuration (SUGARSYNC_API_BASE_URL).
    static std::shared_ptr<SugarSyncClient> createWithApplicationId(const std::string& applicationId,
                                                                    const std::string& accessKey,
                                                                    const std::string& privateAccessKey,
                                                                    const std::string& userAgent);
    // None before the first creation.
    static std::shared_ptr<SugarSyncClient> sharedInstance();
    // A client of its own (the shared one is made with createWithApplicationId).
    static std::shared_ptr<SugarSyncClient> initWithApplicationId(const std::string& applicationId,
                                                                  const std::string& accessKey,
                                                                  const std::string& privateAccessKey,
                                                                  const std::string& userAgent);

    void setDateSource(DateSource dateSource) { dateSource_ = std::move(dateSource); }

    // -- sign-in and state --
    // Result loginSucceeded with no error, or loginFailed with the error. A client that holds a refresh
    // token first refreshes an expired access token; that refresh failing fails the sign-in unsent. A later
    // sign-in replaces the refresh token only: the access token, user resource and cached user stay (until
    // signOut). While a login window is attached, a failed sign-in shows its failure text there; the block
    // is then called only when the window did not start the sign-in itself.
    void loginWithUserName(const std::string& userName, const std::string& password,
                           LoginHandler completionHandler);
    // Forgets the signed-in user: refresh and access token, expiry, user resource and cached user, and the
    // keychain's refresh token. The client is fresh again.
    void signOut();
    // The login screen attached (held weakly); none by default.
    std::shared_ptr<SugarSyncLoginWindow> loginWindow() const { return loginWindow_.lock(); }
    void setLoginWindow(const std::shared_ptr<SugarSyncLoginWindow>& window) { loginWindow_ = window; }
    // Hands the attached login screen this client and the block, then detaches it; nothing without one.
    void displayLoginDialogWithCompletionHandler(LoginHandler completionHandler);
    // Yes when a refresh token is held or the keychain has one (which is then loaded).
    bool isLoggedIn();
    bool loggedIn() { return isLoggedIn(); }
    // The signed-in user, fetched once and then kept.
    void getUserWithCompletionHandler(ModelHandler<SugarSyncUser> completionHandler);

    // -- tokens --
    // Makes sure a usable access token is held (fetching one when the expiry rule says so).
    void refreshAccessToken(ErrorHandler handler);
    bool isAccessTokenExpired() const;
    // Sets the expiry from the service's text ("2010-11-17T13:03:38.000-08:00"); a text that does not read
    // as a date, or one already expired by the rule, makes the expiry untrusted for good.
    void setTokenExpirationWithDateTimeString(const std::optional<std::string>& text);
    void getPersistentRefreshToken();
    // True when the keychain saved it (or there is none to save).
    bool persistRefreshToken();
    // Whether the last sign-in with a user name and password was saved in the keychain.
    bool signInSaved() const { return signInSaved_; }

    const std::optional<URL>& refreshToken() const { return refreshToken_; }
    const std::optional<URL>& accessToken() const { return accessToken_; }
    const std::optional<URL>& userResource() const { return userResource_; }
    // Seconds since 1970; 0 until an expiry is known.
    double accessTokenExpiry() const { return accessTokenExpiry_; }
    bool ignoreTokenExpiry() const { return ignoreTokenExpiry_; }
    // Set while a token request is out, and while no one is signed in (from creation until the first
    // sign-in, and after signOut): the renewal's state.
    bool refreshingToken() const { return !renewal_->isSignedIn() || renewal_->isRenewing(); }
    const std::shared_ptr<SugarSyncUser>& sugarSyncUser() const { return sugarSyncUser_; }
    const std::string& applicationId() const { return applicationId_; }
    const std::string& accessKey() const { return accessKey_; }
    const std::string& privateAccessKey() const { return privateAccessKey_; }
    const std::string& applicationUserAgent() const { return applicationUserAgent_; }
    // The service's API host, from the configuration; resource URLs of updates are made on it.
    const URL& serviceAddress() const { return serviceAddress_; }

    // -- the request pipeline: refresh first, then one exchange --
    // The resource key names the resource kind in error descriptions. POST forms take the new resource's
    // URL from the answer's "Location"; forms with an XPath fail with 699 when it selects nothing.
    void createResourceContinuationHandler(const std::string& xml, const URL& atLocation,
                                           const std::string& resourceKey, FetcherURLHandler handler);
    void createResource(const std::string& xml, const URL& atLocation, const std::string& resourceKey,
                        URLHandler completionHandler);
    void createResourceRequiredXMLResponse(const std::string& xml, const URL& atLocation,
                                           const std::string& resourceKey, const std::string& xpath,
                                           URLNodesHandler completionHandler);
    void getResourceContinuationHandler(const URL& url, const std::string& resourceKey,
                                        FetcherDataHandler handler);
    void getResource(const URL& url, const std::string& resourceKey, DataHandler completionHandler);
    void getResourceRequiredXMLResponse(const URL& url, const std::string& resourceKey,
                                        const std::string& xpath, DataNodesHandler completionHandler);
    void getResourceUserHeaders(const URL& url, const std::string& resourceKey,
                                const std::vector<std::pair<std::string, std::string>>& userHeaders,
                                DataHandler completionHandler);
    void updateResource(const std::string& xml, const URL& atLocation, const std::string& resourceKey,
                        ErrorHandler completionHandler);
    void updateResourceRequiredXMLResponse(const std::string& xml, const URL& atLocation,
                                           const std::string& resourceKey, const std::string& xpath,
                                           DataNodesHandler completionHandler);
    void updateResourceBinary(const Data& bytes, const URL& atLocation, const std::string& resourceKey,
                              ErrorHandler completionHandler);
    void deleteResource(const URL& url, const std::string& resourceKey, ErrorHandler completionHandler);

    // -- headers and errors --
    // "User-Agent", and "Authorization" (the access token's URL text) when one is held and the URL is on
    // the configured API host (scheme, host and port), never to another host an answer names.
    std::shared_ptr<SSHttpFetcher> fetcher(const URL& url) const;
    // The same, and "Content-Type: application/xml; charset=UTF-8".
    std::shared_ptr<SSHttpFetcher> fetcherForPost(const URL& url) const;
    std::shared_ptr<SSHttpFetcher> fetcherForPut(const URL& url) const { return fetcherForPost(url); }
    std::shared_ptr<SSHttpFetcher> fetcherForDelete(const URL& url) const { return fetcherForPost(url); }
    // The finished exchange's error, or none: the transport error unchanged, or the status (300 or more).
    static std::optional<SugarSyncError> parseError(const SSHttpFetcher& fetcher,
                                                    const std::string& resourceKey);
    // The same, and 699 for an answer below 300 without a "Location" that names a service URL.
    static std::optional<SugarSyncError> parseErrorForCreateResource(const SSHttpFetcher& fetcher,
                                                                     const std::string& resourceKey);
    static std::string errorMessageForCode(std::int64_t code);
    static void logError(const SugarSyncError& error);
    static void logErrorWithHttpResponse(const SugarSyncError& error,
                                         const std::optional<Data>& responseData);

    // -- one resource --
    void getWorkspaceWithURL(const URL& url, ModelHandler<SugarSyncWorkspace> completionHandler);
    void getFolderWithURL(const URL& url, ModelHandler<SugarSyncFolder> completionHandler);
    void getAlbumWithURL(const URL& url, ModelHandler<SugarSyncAlbum> completionHandler);
    void getFileWithURL(const URL& url, ModelHandler<SugarSyncFile> completionHandler);
    void getFileVersionWithURL(const URL& url, ModelHandler<SugarSyncFileVersion> completionHandler);
    void getReceivedShareWithURL(const URL& url, ModelHandler<SugarSyncReceivedShare> completionHandler);
    void getContactWithURL(const URL& url, ModelHandler<SugarSyncContact> completionHandler);

    // -- lists --
    void getCollectionWithURL(const URL& url,
                              ListHandler<std::shared_ptr<SugarSyncCollection>> completionHandler);
    // Collections first, then files, each in the answer's order.
    void getFolderContentsWithURL(const URL& url, ListHandler<SugarSyncFolderEntry> completionHandler);
    void getAlbumContentsWithURL(const URL& url, ListHandler<SugarSyncFolderEntry> completionHandler);
    // URL ending in "version", or "version" is appended.
    void getFileVersionHistoryWithURL(const URL& url,
                                      ListHandler<std::shared_ptr<SugarSyncFileVersion>> completionHandler);
    void getReceivedSharesWithURL(const URL& url,
                                  ListHandler<std::shared_ptr<SugarSyncReceivedShare>> completionHandler);

    // -- creating (the block gets the new resource's URL) --
    void createFolderNamed(const std::string& name, const URL& parentFolderURL, URLHandler completionHandler);
    // Makes only the file's entry; its bytes go with uploadFileDataWithURL to the URL it returns.
    void createFileNamed(const std::string& name, const std::string& mediaType, const URL& parentFolderURL,
                         URLHandler completionHandler);
    void copyFileWithURL(const URL& url, const URL& parentFolderURL, const std::string& targetFileName,
                         URLHandler completionHandler);
    // An empty body to the file's URL with "version" appended.
    void createFileVersionWithURL(const URL& url, URLHandler completionHandler);

    // -- updating (PUT of the model's values to its resource URL) --
    void updateWorkspace(const SugarSyncWorkspace& workspace, ErrorHandler completionHandler);
    void updateFolder(const SugarSyncFolder& folder, ErrorHandler completionHandler);
    void updateFile(const SugarSyncFile& file, ModelHandler<SugarSyncFile> completionHandler);

    // -- deleting --
    void deleteFolderWithURL(const URL& url, ErrorHandler completionHandler);
    void deleteFileWithURL(const URL& url, ErrorHandler completionHandler);

    // -- file bytes: a file's URL or its data URL (ending in "data") both reach the bytes --
    // On an HTTP error the bytes are the error answer's body; after a transport failure none.
    void getFileDataWithURL(const URL& url, DataHandler completionHandler);
    void getFileVersionDataWithURL(const URL& url, DataHandler completionHandler);
    void uploadFileDataWithURL(const URL& url, const Data& fileData, ErrorHandler completionHandler);
    void uploadFileVersionDataWithURL(const URL& url, const Data& fileData, ErrorHandler completionHandler);
    // Streamed from and to disk, so memory holds a block at a time whatever the file's size: the bytes of
    // the file at filePath go out as they are read; the file's bytes are written as they come to a new file
    // at destinationPath (unnamed until whole; SSHttpFetcher::getToFile), held to declaredBytes (the
    // listing's size). The transfer returned cancels either.
    std::shared_ptr<SugarSyncTransfer> uploadFileWithURL(const URL& url, const std::string& filePath,
                                                         ErrorHandler completionHandler);
    // A new file of that name in the folder, with the bytes of the file at filePath (streamed), at the name
    // whole or not at all: the service keeps a file's entry whatever becomes of its data, so the entry is
    // made under a hidden temporary name (ReplacingUpload), takes the bytes, and takes the name only once
    // the service has all of them. A failure removes the entry it made, also an upload given up as the
    // process ends (from the HTTP core's worker, GivenUpRemoval). The transfer returned cancels it.
    std::shared_ptr<SugarSyncTransfer> uploadFileNamed(const std::string& name, const std::string& mediaType,
                                                       const URL& parentFolderURL,
                                                       const std::string& filePath,
                                                       ErrorHandler completionHandler);
    std::shared_ptr<SugarSyncTransfer>
    downloadFileDataWithURL(const URL& url, const std::string& destinationPath,
                            ErrorHandler completionHandler,
                            std::optional<std::uint64_t> declaredBytes = std::nullopt);
    // "Accept: MEDIATYPE; pxmax=WIDTH; pymax=HEIGHT; sq=(1|0); r=(ROTATION)".
    void getTranscodedImageDataWithURL(const URL& url, const std::string& forMediaType, std::int32_t width,
                                       std::int32_t height, SugarSyncImageShape square, std::int32_t rotation,
                                       DataHandler completionHandler);

  private:
    struct Exchange;
    enum class Method { get, post, put, httpDelete };
    enum class RefreshStep { first, skipped };
    // Requests for the tokens themselves are never repeated after a renewal.
    enum class Renewal { afterRejectedToken, never };
    using ExchangeEnded = std::function<void(std::shared_ptr<SSHttpFetcher>, std::optional<SugarSyncError>)>;

    SugarSyncClient(std::string applicationId, std::string accessKey, std::string privateAccessKey,
                    std::string userAgent);

    // loginWithUserName's work; startedByLoginWindow: the attached window started it (its failure calls no
    // block).
    void signIn(const std::string& userName, const std::string& password, LoginHandler completionHandler,
                bool startedByLoginWindow);
    void run(std::shared_ptr<const Exchange> exchange, RefreshStep refreshStep, ExchangeEnded ended);
    // Through the authorised exchange, with the access token held now.
    void send(std::shared_ptr<const Exchange> exchange, ExchangeEnded ended);
    // One sending of the exchange; a repeat follows a refused token.
    void transfer(const std::shared_ptr<const Exchange>& exchange,
                  const std::optional<std::string>& authorization, bool isRepeat,
                  const AuthorizedExchange<SugarSyncError>::Refused& refused, const ExchangeEnded& ended);
    // One exchange of the pipeline: refresh first, repeated once after a rejected token.
    void request(Method method, const URL& url, std::optional<Data> body, const std::string& resourceKey,
                 ExchangeEnded ended);
    // A file's bytes put from the file or got into it, at the file's data URL; under that transfer when
    // given.
    std::shared_ptr<SugarSyncTransfer>
    streamFileData(Method method, const URL& url, const std::string& filePath, ExchangeEnded ended,
                   std::optional<std::uint64_t> declaredBytes = std::nullopt,
                   std::shared_ptr<SugarSyncTransfer> transfer = nullptr,
                   std::shared_ptr<GivenUpRemoval> givenUpRemoval = nullptr);
    // The last steps of uploadFileNamed once the entry is made: the bytes, then the name.
    void fillAndNameEntry(const URL& entry, const std::string& name, const std::string& filePath,
                          const std::shared_ptr<SugarSyncTransfer>& transfer, ErrorHandler completionHandler);
    void getResourceWithHeaders(const URL& url, const std::string& resourceKey,
                                std::vector<std::pair<std::string, std::string>> userHeaders,
                                FetcherDataHandler handler);
    void create(const std::string& xml, const URL& atLocation, const std::string& resourceKey,
                RefreshStep refreshStep, Renewal renewal, FetcherURLHandler handler);
    void createWithXMLResponse(const std::string& xml, const URL& atLocation, const std::string& resourceKey,
                               const std::string& xpath, Renewal renewal, URLNodesHandler handler);
    using AccessRenewal = TokenRenewal<SugarSyncError>;
    // Asks for a new access token (joining one already out; none when the refused one has been replaced
    // meanwhile) and tells the handler how it went.
    void renewAccessToken(const std::optional<URL>& refusedToken, ErrorHandler handler);
    void startTokenRequest(std::function<void(AccessRenewal::Outcome)> done);
    // The expiry rule's clock: expired from 60 seconds after the expiry.
    bool isExpiredByTheClock() const;
    void tokenRequestEnded(const std::optional<URL>& location, const std::optional<Nodes>& nodes,
                           const std::optional<SugarSyncError>& error,
                           const std::function<void(AccessRenewal::Outcome)>& done);
    // The sign-in's state back to fresh, the keychain's refresh token too (the renewal is left to the
    // caller).
    void forgetSignIn();

    template <class Model>
    void getModel(const URL& url, const std::string& resourceKey, const std::string& xpath,
                  ModelHandler<Model> completionHandler);
    template <class Item>
    void getList(const URL& url, const std::string& resourceKey, const std::string& xpath,
                 ListHandler<std::shared_ptr<Item>> completionHandler);

    std::optional<URL> refreshToken_;
    std::optional<URL> accessToken_;
    std::optional<URL> userResource_;
    const std::string applicationId_;
    const std::string accessKey_;
    const std::string privateAccessKey_;
    const std::string applicationUserAgent_;
    double accessTokenExpiry_ = 0;
    bool ignoreTokenExpiry_ = false;
    bool signInSaved_ = true;
    std::shared_ptr<SugarSyncUser> sugarSyncUser_;
    std::weak_ptr<SugarSyncLoginWindow> loginWindow_;

    const URL serviceAddress_;
    DateSource dateSource_;
    const std::shared_ptr<AccessRenewal> renewal_;
    // The access token goes, as it is (no scheme word), to the configured API host only.
    const AuthorizedExchange<SugarSyncError> exchange_;
};
