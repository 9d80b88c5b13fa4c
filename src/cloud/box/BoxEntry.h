#pragma once

#include "cloud/box/BoxFileVersion.h"
#include "platform/foundation/Data.h"

#include <cstdint>
#include <optional>
#include <string>

// One file or folder as the service lists it. Value type: every field but the name is fixed once made.
class BoxEntry {
  public:
    // From a response body (a created folder); an Error that names the member when the body does not hold
    // one item object.
    static Result<BoxEntry> decode(const Data& body);
    // From the JSON object at that place of a document.
    static Result<BoxEntry> fromJSON(const nlohmann::json& value, const std::string& place);

    // The item kind as the service writes it; only "file" is told apart (see isFile).
    const std::string& type() const { return type_; }
    // The service's item id, a digit string ("0" is the root folder).
    const std::string& id() const { return id_; }
    const std::optional<std::string>& etag() const { return etag_; }
    const std::optional<std::string>& sequence_id() const { return sequenceID_; }
    // Bytes, as the service's number read into 32 bits (sizes above 2^24 lose their lowest digits).
    std::optional<float> size() const { return size_; }
    // The same "size" member as an exact byte count, for what a download must come to: none unless the
    // number is a whole count from 0 that fits 64 bits (a fraction or a negative number states no count).
    std::optional<std::uint64_t> declaredBytes() const { return declaredBytes_; }
    // Timestamps as the service wrote them.
    const std::optional<std::string>& createdAt() const { return createdAt_; }
    const std::optional<std::string>& modifiedAt() const { return modifiedAt_; }
    const std::optional<BoxFileVersion>& file_version() const { return fileVersion_; }

    bool isFile() const { return type_ == "file"; }

    std::string name;

  private:
    BoxEntry() = default;

    std::string type_;
    std::string id_;
    std::optional<std::string> etag_;
    std::optional<std::string> sequenceID_;
    std::optional<float> size_;
    std::optional<std::uint64_t> declaredBytes_;
    std::optional<std::string> createdAt_;
    std::optional<std::string> modifiedAt_;
    std::optional<BoxFileVersion> fileVersion_;
};
