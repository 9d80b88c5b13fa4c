#include "platform/kits/webdav/WebDAVRequest.h"

std::shared_ptr<WebDAVRequest> WebDAVRequest::propfindRequest(WebDAVPath path,
                                                              std::weak_ptr<WebDAVRequestDelegate> delegate) {
    return std::shared_ptr<WebDAVRequest>(
        new WebDAVRequest(WebDAVRequestKind::propfind, std::move(path), "", std::move(delegate)));
}

std::shared_ptr<WebDAVRequest> WebDAVRequest::getRequest(WebDAVPath path, std::string destinationFolder,
                                                         std::weak_ptr<WebDAVRequestDelegate> delegate) {
    return std::shared_ptr<WebDAVRequest>(new WebDAVRequest(
        WebDAVRequestKind::get, std::move(path), std::move(destinationFolder), std::move(delegate)));
}

std::shared_ptr<WebDAVRequest> WebDAVRequest::putRequest(WebDAVPath path, std::string localFilePath,
                                                         std::weak_ptr<WebDAVRequestDelegate> delegate) {
    return std::shared_ptr<WebDAVRequest>(new WebDAVRequest(WebDAVRequestKind::put, std::move(path),
                                                            std::move(localFilePath), std::move(delegate)));
}

std::shared_ptr<WebDAVRequest> WebDAVRequest::mkcolRequest(WebDAVPath path,
                                                           std::weak_ptr<WebDAVRequestDelegate> delegate) {
    return std::shared_ptr<WebDAVRequest>(
        new WebDAVRequest(WebDAVRequestKind::mkcol, std::move(path), "", std::move(delegate)));
}

std::string WebDAVRequest::method() const {
    switch (kind_) {
    case WebDAVRequestKind::propfind:
        return "PROPFIND";
    case WebDAVRequestKind::get:
        return "GET";
    case WebDAVRequestKind::put:
        return "PUT";
    case WebDAVRequestKind::mkcol:
        return "MKCOL";
    }
    return "GET";
}
