#pragma once

#include "platform/foundation/URL.h"
#include "platform/net/HTTPHeaderFields.h"

#include <cstdint>
#include <optional>
#include <string>

// The final answer to an HTTP request (after redirects): status, header fields as received, and the address
// that answered. Value type.
class HTTPURLResponse {
  public:
    // The length of a body the server did not announce.
    static constexpr std::int64_t unknownLength = -1;

    HTTPURLResponse(URL url, int statusCode, HTTPHeaderFields headerFields)
        : url_(std::move(url)), statusCode_(statusCode), headerFields_(std::move(headerFields)) {}

    const URL& url() const { return url_; }
    int statusCode() const { return statusCode_; }
    const HTTPHeaderFields& allHeaderFields() const { return headerFields_; }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const {
        return headerFields_.valueForName(field);
    }
    // Content-Length, or unknownLength; unknownLength too for a content-coded body, which arrives decoded
    // while its Content-Length counts the coded bytes.
    std::int64_t expectedContentLength() const;
    // "HTTP 404 https://host/path": status and address without query, which may carry secrets.
    std::string description() const;

  private:
    URL url_;
    int statusCode_;
    HTTPHeaderFields headerFields_;
};
