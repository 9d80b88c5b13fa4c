#include "platform/kits/webdav/WebDAVRequest.h"

std::shared_ptr<WebDAVRequest> WebDAVRequest::propfindRequest(WebDAVPath path,
                                                              std::weak_ptr<WebDAVRequestDelegate> delegate) {
    return std::shared_ptr<WebDAVRequest>(
        new WebDAVRequest(WebDAVRequestKind::propfind, std::move(path), "", std::move(delegate)));
}

std::shared_ptr<WebDAVRequest> WebDAVRequest::getRequest(WebDAVPath path, std::string destinationFolder,
                                                         std::weak_ptr<WebDAVRequestDelegate> delegate,
                                                         std::optional<std::uint64_t> declaredBytes) {
    std::shared_ptr<WebDAVRequest> request(new WebDAVRequest(
        WebDAVRequestKind::get, std::move(path), std::move(destinationFolder), std::move(delegate)));
    request->declaredBytes_ = declaredBytes;
    return request;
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

std::shared_ptr<WebDAVRequest> WebDAVRequest::moveRequest(WebDAVPath path, WebDAVPath destination,
                                                          bool overwrite,
                                                          std::weak_ptr<WebDAVRequestDelegate> delegate) {
    std::shared_ptr<WebDAVRequest> request(
        new WebDAVRequest(WebDAVRequestKind::move, std::move(path), "", std::move(delegate)));
    request->destination_ = std::move(destination);
    request->overwrite_ = overwrite;
    return request;
}

std::shared_ptr<WebDAVRequest> WebDAVRequest::deleteRequest(WebDAVPath path,
                                                            std::weak_ptr<WebDAVRequestDelegate> delegate) {
    return std::shared_ptr<WebDAVRequest>(
        new WebDAVRequest(WebDAVRequestKind::remove, std::move(path), "", std::move(delegate)));
}

std::shared_ptr<WebDAVRequest> WebDAVRequest::lookRequest(WebDAVPath path,
                                                          std::weak_ptr<WebDAVRequestDelegate> delegate) {
    return std::shared_ptr<WebDAVRequest>(
        new WebDAVRequest(WebDAVRequestKind::look, std::move(path), "", std::move(delegate)));
}

std::string WebDAVRequest::method() const {
    switch (kind_) {
    case WebDAVRequestKind::propfind:
    case WebDAVRequestKind::look:
        return "PROPFIND";
    case WebDAVRequestKind::get:
        return "GET";
    case WebDAVRequestKind::put:
        return "PUT";
    case WebDAVRequestKind::mkcol:
        return "MKCOL";
    case WebDAVRequestKind::move:
        return "MOVE";
    case WebDAVRequestKind::remove:
        return "DELETE";
    }
    return "GET";
}
