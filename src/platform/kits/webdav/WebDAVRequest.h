#pragma once

#include "platform/kits/webdav/WebDAVPath.h"

#include <memory>
#include <string>

class WebDAVRequestDelegate;

enum class WebDAVRequestKind { propfind, get, put, mkcol };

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
    // GET. The body is written as it comes into a new hidden file (mode 0600) in destinationFolder, which
    // the success hands over (see WebDAVResult::downloadedFilePath); a failure leaves nothing there.
    static std::shared_ptr<WebDAVRequest> getRequest(WebDAVPath path, std::string destinationFolder,
                                                     std::weak_ptr<WebDAVRequestDelegate> delegate);
    // PUT of the local file's bytes, read as they are sent, with their length and no content type.
    static std::shared_ptr<WebDAVRequest> putRequest(WebDAVPath path, std::string localFilePath,
                                                     std::weak_ptr<WebDAVRequestDelegate> delegate);
    // MKCOL: makes the folder.
    static std::shared_ptr<WebDAVRequest> mkcolRequest(WebDAVPath path,
                                                       std::weak_ptr<WebDAVRequestDelegate> delegate);

    WebDAVRequestKind kind() const { return kind_; }
    // "PROPFIND", "GET", "PUT" or "MKCOL".
    std::string method() const;
    const WebDAVPath& path() const { return path_; }
    // GET: the folder the body goes into; PUT: the file sent; "" otherwise.
    const std::string& destinationFolder() const { return localPath_; }
    const std::string& localFilePath() const { return localPath_; }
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
};
