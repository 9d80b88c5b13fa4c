#pragma once

#include "platform/foundation/Result.h"
#include "platform/net/HTTPBody.h"

#include <string>

// The multipart/form-data body that uploads one file into a Box folder: an "attributes" part with the
// file's name and parent folder as JSON, then a "file" part with the file's bytes, read from the file as
// the upload goes (the file is never held in memory whole). The boundary is "Boundary-" and a new UUID.
// Written by MultipartFormWriter, which escapes the file name in the part's header.
class BoxUploadForm {
  public:
    // An Error when the file cannot be read or its name cannot be written as JSON.
    static Result<BoxUploadForm> make(const std::string& filePath, const std::string& folderID);

    const std::string& boundary() const { return boundary_; }
    // "multipart/form-data; boundary=" and the boundary.
    std::string contentType() const;
    const HTTPBody& body() const { return body_; }

  private:
    BoxUploadForm(std::string boundary, HTTPBody body)
        : boundary_(std::move(boundary)), body_(std::move(body)) {}

    std::string boundary_;
    HTTPBody body_;
};
