#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A file entry of a listing (a "file" element of "collectionContents"). Read-only.
class SugarSyncCollectionFile {
  public:
    static std::shared_ptr<SugarSyncCollectionFile> initFromXMLContent(const SSXMLNodeDictionary& node);

    const bool presentOnServer;
    const std::optional<std::string> displayName;
    const std::optional<std::string> mediaType;
    // The file itself.
    const std::optional<URL> ref;
    const std::int64_t size;
    // The service's text, such as "2011-12-04T09:26:42.000-08:00".
    const std::optional<std::string> lastModified;
    // The file's bytes.
    const std::optional<URL> fileData;

    std::string description() const;

  private:
    explicit SugarSyncCollectionFile(const SSXMLFoldedDictionary& folded);
};
