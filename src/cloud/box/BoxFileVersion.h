#pragma once

#include "cloud/box/BoxRecordReader.h"

#include <string>

// The current version of a file, as the service embeds it in a file item. Value type.
class BoxFileVersion {
  public:
    // From the JSON object at that place of a document; every member is required.
    static Result<BoxFileVersion> fromJSON(const nlohmann::json& value, const std::string& place);

    const std::string& id() const { return id_; }
    const std::string& sha1() const { return sha1_; }
    const std::string& type() const { return type_; }

  private:
    BoxFileVersion(std::string id, std::string sha1, std::string type)
        : id_(std::move(id)), sha1_(std::move(sha1)), type_(std::move(type)) {}

    std::string id_;
    std::string sha1_;
    std::string type_;
};
