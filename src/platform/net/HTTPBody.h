#pragma once

#include "platform/foundation/Data.h"
#include "platform/net/URLRequest.h"

#include <memory>
#include <string>
#include <vector>

// What an upload sends: pieces of bytes in memory and whole files, one after the other. Files are opened
// when the transfer starts and read as it goes, so a file is never held in memory whole; a multipart body
// is its head as bytes, the file, and its tail as bytes. Value type; copies share the bytes.
class HTTPBody {
  public:
    // One piece: bytes, or the path of a file whose whole contents are sent.
    struct Segment {
        std::shared_ptr<const Data> bytes;
        std::string filePath;
    };

    // An empty body: POST and PUT send Content-Length 0, other methods send no body.
    HTTPBody() = default;
    static HTTPBody fromData(Data bytes) { return HTTPBody().appendData(std::move(bytes)); }
    static HTTPBody fromFile(std::string path) { return HTTPBody().appendFile(std::move(path)); }
    // The request's own httpBody, or an empty body.
    static HTTPBody fromRequest(const URLRequest& request) {
        return request.httpBody ? fromData(*request.httpBody) : HTTPBody();
    }

    HTTPBody& appendData(Data bytes) {
        segments_.push_back({std::make_shared<const Data>(std::move(bytes)), ""});
        return *this;
    }
    HTTPBody& appendFile(std::string path) {
        segments_.push_back({nullptr, std::move(path)});
        return *this;
    }

    const std::vector<Segment>& segments() const { return segments_; }

  private:
    std::vector<Segment> segments_;
};
