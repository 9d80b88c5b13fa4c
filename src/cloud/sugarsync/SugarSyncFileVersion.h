#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One version of a file, from a "fileVersion" element. Read-only.
class SugarSyncFileVersion {
  public:
    static std::shared_ptr<SugarSyncFileVersion> initFromXMLContent(const SSXMLNodeDictionary& node);

    const bool presentOnServer;
    const std::optional<std::string> mediaType;
    // "ref"; without one, fileData without its last path component.
    const std::optional<URL> ref;
    const std::int64_t size;
    const std::optional<std::string> lastModified;
    const std::optional<URL> fileData;

    std::string description() const;

  private:
    explicit SugarSyncFileVersion(const SSXMLFoldedDictionary& folded);
};
