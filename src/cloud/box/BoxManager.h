#pragma once

#include "cloud/box/BoxEntry.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLSessionDownloadDelegate.h"
#include "shared/LandDownload.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Whether a folder listing answered 401 renews the token (BoxAuthManager::shared()) and lists once more.
enum class BoxListingRetry { refreshTokenOnce, none };
// Whether a folder is deleted with what it holds.
enum class BoxFolderDeletion { recursive, onlyIfEmpty };

// Speaks the Box REST service (API 2.0, JSON, bearer tokens) for a Box browser screen: lists folders,
// creates folders, fetches embed links, renames and deletes, revokes a token, uploads files and folders,
// and, as the delegate of the screen's download sessions, puts downloaded files into Documents.
//
// The caller passes the access token into every call; the manager never reads the token store. Only the
// service's item ids (digit strings, see isBoxItemID) enter a request: any other id fails its operation
// without a request, through its completion on the usual queue.
//
// Threads: the REST operations may be called from any thread; their completions run on the shared
// URLSession's callback queue, except createFolder's, which runs on the main queue. Uploads, folder uploads,
// the handler slots and every delegate callback belong to the main thread. Make managers with
// std::make_shared: requests and sessions keep the manager until they end, so answers that arrive after the
// screen has gone still run their completions.
class BoxManager : public URLSessionDownloadDelegate, public std::enable_shared_from_this<BoxManager> {
  public:
    using EntriesCompletion = std::function<void(const std::optional<std::vector<BoxEntry>>& entries)>;
    using FolderCompletion = std::function<void(bool success, const std::optional<BoxEntry>& folder)>;
    using LinkCompletion = std::function<void(const std::optional<URL>& embedLink)>;
    using RenameCompletion = std::function<void(bool success, const std::string& sentName)>;
    using SuccessCompletion = std::function<void(bool success)>;
    using ProgressHandler = std::function<void(double fraction)>;
    using FolderIDCompletion = std::function<void(const std::optional<std::string>& folderID)>;
    using DownloadCompletion = std::function<void(const std::optional<URL>& localURL)>;

    virtual ~BoxManager() = default;

    // One page of the folder's items (the service's first page); none on any failure.
    virtual void listFolderItems(const std::string& accessToken, const std::string& folderID,
                                 BoxListingRetry retry, EntriesCompletion completion);
    virtual void createFolder(const std::string& folderName, const std::string& parentFolderID,
                              const std::string& accessToken, FolderCompletion completion);
    virtual void getEmbedLink(const std::string& fileID, const std::string& accessToken,
                              LinkCompletion completion);
    // Keeps the current name's extension when the new name lacks it; succeeds only on a 2xx answer.
    virtual void renameFile(const std::string& fileID, const std::string& currentName,
                            const std::string& newName, const std::string& accessToken,
                            RenameCompletion completion);
    virtual void deleteFile(const std::string& fileID, const std::string& accessToken,
                            SuccessCompletion completion);
    virtual void deleteFolder(const std::string& folderID, const std::string& accessToken,
                              BoxFolderDeletion deletion, SuccessCompletion completion);
    virtual void revokeToken(const std::string& token, const std::string& clientID,
                             const std::string& clientSecret, SuccessCompletion completion);

    // Starts one multipart upload of the file into the folder and returns; progress and completion replace
    // what the upload slots hold and hear every upload of this manager, on the main queue. A file that
    // cannot be read ends in failure through the completion slot. A failure is heard by its file's name
    // first (uploadFailureHandler): the name goes with the upload, not with the slot.
    virtual void uploadFile(const URL& fileURL, const std::string& folderID, const std::string& accessToken,
                            ProgressHandler progress, SuccessCompletion completion);
    // Creates a folder named after the local folder under the parent, then (2.0 s after that request went,
    // and once its id is known) uploads the folder's files into it and its sub-folders the same way.
    // Reports nothing.
    virtual void uploadFolder(const URL& folderURL, const std::string& parentFolderID,
                              const std::string& accessToken);
    // The folder creation of the folder upload: the new folder's id, or none (on the callback queue).
    virtual void createFolderForUpload(const std::string& folderName, const std::string& parentFolderID,
                                       const std::string& accessToken, FolderIDCompletion completion);

    // The name a rename sends: newName, followed by currentName's extension when newName does not end
    // with it (compared without case).
    static std::string nameToSend(const std::string& currentName, const std::string& newName);

    // -- handler slots, main thread only; each keeps the last closure put into it --
    ProgressHandler uploadProgressHandler;
    SuccessCompletion uploadCompletionHandler;
    // Hears each upload that failed, by its file's name (the last path component of the file's URL), just
    // before the completion slot hears the failure: with the service's own words when the service refused
    // it (its answer's message, 409: "Item with the same name already exists", else the status), without
    // them when no answer of the service came (the file could not be read, the transfer broke off).
    std::function<void(const std::string& fileName, const std::optional<std::string>& serviceWords)>
        uploadFailureHandler;
    ProgressHandler progressHandler;
    // A download's file in Documents, or none for every other end of a download.
    DownloadCompletion completionHandler;
    // Hears why a download ended without a file, just before the completion slot hears none.
    std::function<void(const std::string& reason)> downloadFailureHandler;
    // The size the listing declared for the file being downloaded; a file of another size is not kept.
    DeclaredSize downloadDeclaredSize;

    // -- URLSessionDownloadDelegate, on the main queue --
    void didSendBodyData(URLSession& session, URLSessionTask& task, std::int64_t bytesSent,
                         std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) override;
    void didCompleteWithError(URLSession& session, URLSessionTask& task,
                              const std::optional<Error>& error) override;
    void didWriteData(URLSession& session, URLSessionDownloadTask& task, std::int64_t bytesWritten,
                      std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override;
    // The file becomes Documents/<task description> only after a 2xx answer and only under a name safeJoin
    // accepts; a taken name gets the next free "name N.ext", and nothing is ever replaced.
    void didFinishDownloadingToURL(URLSession& session, URLSessionDownloadTask& task,
                                   const URL& location) override;

  private:
    void createFolderThenWalk(const URL& folder, const std::string& parentFolderID,
                              const std::string& accessToken);
    void walkFolder(const URL& folder, const std::string& targetFolderID, const std::string& accessToken);
    void finishDownload(const std::optional<URL>& localURL);
    void failDownload(const std::string& reason);
    // The end of the upload of the file of that name: the console lines, the failure by the file's name,
    // then the completion slot.
    void finishUpload(const std::string& fileName, const std::optional<Data>& body,
                      const std::optional<HTTPURLResponse>& response, const std::optional<Error>& error);
    // The end of an upload that failed before it was sent, later on the main queue: the failure by the file's
    // name, then the completion slot.
    void failLater(const std::string& fileName);
    void tellUploadFailure(const std::string& fileName, const std::optional<std::string>& serviceWords);
};
