#pragma once

#include "platform/kits/webdav/WebDAVPath.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class WebDAVRequestDelegate;

enum class WebDAVRequestKind { propfind, get, put, mkcol, move, remove, look };

// One request for a WebDAV client's queue (WebDAVClient::enqueueRequest): what to do to which path, and
// whom to tell. Immutable once made, so it may be shared with any thread; identity tells requests apart.
//
// Paths are decoded paths within the client's root address ("/Recordings/100% #1?.mp3"), as a listing's
// entries give them, segment by segment; the root's path is put in front of each as it stands, never guessed
// away (see WebDAVServerAddress), so a folder named as the root's last segment is a folder beneath it.
class WebDAVRequest {
  public:
    // PROPFIND with "Depth: 1" asking for resourcetype, creationdate, getlastmodified, displayname,
    // getcontentlength, getcontenttype, lockdiscovery and supportedlock. Succeeds with the folder's entries,
    // without the folder itself and entries whose name begins with "." (see listingEntries).
    static std::shared_ptr<WebDAVRequest> propfindRequest(WebDAVPath path,
                                                          std::weak_ptr<WebDAVRequestDelegate> delegate);
    // GET. The body is written as it comes into a new unnamed file (mode 0600, DownloadFile) in
    // destinationFolder, which the success hands over under a hidden name (see
    // WebDAVResult::downloadedFilePath); a failure leaves nothing there. A body that passes declaredBytes
    // (the listing's size) or the answer's length ends the request, failed, at once.
    static std::shared_ptr<WebDAVRequest>
    getRequest(WebDAVPath path, std::string destinationFolder, std::weak_ptr<WebDAVRequestDelegate> delegate,
               std::optional<std::uint64_t> declaredBytes = std::nullopt);
    // PUT of the local file's bytes, read as they are sent, with their length and no content type. The
    // file at the path is then the whole file or what it was before (ReplacingUpload.h): first the path is
    // looked at (PROPFIND "Depth: 0"; a folder there refuses the PUT) and MOVE tried on a name that is not
    // there; then the bytes go to a temporary name beside the path, which is moved onto it once the server
    // has them whole ("Overwrite: T" only onto a file just found there; a server that refuses to move onto
    // a taken name has the file there moved aside first), or, where the server moves nothing, straight to
    // a free path; a PUT that fails, is cancelled or is abandoned as the process ends removes what it made
    // (DELETE).
    static std::shared_ptr<WebDAVRequest> putRequest(WebDAVPath path, std::string localFilePath,
                                                     std::weak_ptr<WebDAVRequestDelegate> delegate);
    // MKCOL: makes the folder.
    static std::shared_ptr<WebDAVRequest> mkcolRequest(WebDAVPath path,
                                                       std::weak_ptr<WebDAVRequestDelegate> delegate);

    // MOVE to the destination path, replacing a file there only when overwrite is set.
    static std::shared_ptr<WebDAVRequest> moveRequest(WebDAVPath path, WebDAVPath destination, bool overwrite,
                                                      std::weak_ptr<WebDAVRequestDelegate> delegate);
    // PROPFIND with "Depth: 0" (the same properties): what is at the path now. Succeeds with its one entry
    // (none when the answer names no other path's entry); a path with nothing there fails with 404.
    static std::shared_ptr<WebDAVRequest> lookRequest(WebDAVPath path,
                                                      std::weak_ptr<WebDAVRequestDelegate> delegate);
    // DELETE.
    static std::shared_ptr<WebDAVRequest> deleteRequest(WebDAVPath path,
                                                        std::weak_ptr<WebDAVRequestDelegate> delegate);

    WebDAVRequestKind kind() const { return kind_; }
    // MOVE: where to, and whether a file there is replaced.
    const WebDAVPath& destination() const { return destination_; }
    bool overwrites() const { return overwrite_; }
    // "PROPFIND" (also for a look), "GET", "PUT", "MKCOL", "MOVE" or "DELETE".
    std::string method() const;
    const WebDAVPath& path() const { return path_; }
    // GET: the folder the body goes into; PUT: the file sent; "" otherwise.
    const std::string& destinationFolder() const { return localPath_; }
    const std::string& localFilePath() const { return localPath_; }
    // GET: the size declared for the file before its body, if any.
    std::optional<std::uint64_t> declaredBytes() const { return declaredBytes_; }
    // The delegate, or none once it is gone (then nobody hears of the request).
    std::shared_ptr<WebDAVRequestDelegate> delegate() const { return delegate_.lock(); }

  private:
    WebDAVRequest(WebDAVRequestKind kind, WebDAVPath path, std::string localPath,
                  std::weak_ptr<WebDAVRequestDelegate> delegate)
        : kind_(kind), path_(std::move(path)), localPath_(std::move(localPath)),
          delegate_(std::move(delegate)) {}

    const WebDAVRequestKind kind_;
    const WebDAVPath path_;
    const std::string localPath_;
    const std::weak_ptr<WebDAVRequestDelegate> delegate_;
    std::optional<std::uint64_t> declaredBytes_;
    WebDAVPath destination_;
    bool overwrite_ = false;
};
