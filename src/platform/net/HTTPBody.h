#pragma once

#include "platform/foundation/Data.h"
#include "platform/net/URLRequest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What an upload sends: pieces of bytes in memory and files (whole, or one range of bytes of a file), one
// after the other. Files are opened when the transfer starts and read as it goes, so a file is never held in
// memory whole; a multipart body is its head as bytes, the file, and its tail as bytes; one request of an
// upload session is a range of the file. Value type; copies share the bytes.
class HTTPBody {
  public:
    // One piece: bytes, or the path of a file whose contents are sent: from offset, length bytes (none:
    // to the end).
    struct Segment {
        std::shared_ptr<const Data> bytes;
        std::string filePath;
        std::int64_t offset = 0;
        std::optional<std::int64_t> length;
    };

    // An empty body: POST and PUT send Content-Length 0, other methods send no body.
    HTTPBody() = default;
    static HTTPBody fromData(Data bytes) { return HTTPBody().appendData(std::move(bytes)); }
    static HTTPBody fromFile(std::string path) { return HTTPBody().appendFile(std::move(path)); }
    static HTTPBody fromFileRange(std::string path, std::int64_t offset, std::int64_t length) {
        HTTPBody body;
        body.segments_.push_back({nullptr, std::move(path), offset, length});
        return body;
    }
    // The request's own httpBody, or an empty body.
    static HTTPBody fromRequest(const URLRequest& request) {
        return request.httpBody ? fromData(*request.httpBody) : HTTPBody();
    }

    HTTPBody& appendData(Data bytes) {
        segments_.push_back({std::make_shared<const Data>(std::move(bytes)), "", 0, std::nullopt});
        return *this;
    }
    HTTPBody& appendFile(std::string path) {
        segments_.push_back({nullptr, std::move(path), 0, std::nullopt});
        return *this;
    }

    const std::vector<Segment>& segments() const { return segments_; }

  private:
    std::vector<Segment> segments_;
};
