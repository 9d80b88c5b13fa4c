#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>
#include <string>

// A photo album, from an "album" answer. displayName may be changed.
class SugarSyncAlbum {
  public:
    static std::shared_ptr<SugarSyncAlbum> initFromXMLContent(const SSXMLNodeDictionary& node);

    std::optional<std::string> displayName;
    const std::optional<std::string> dsid;
    const std::optional<URL> files;
    const std::optional<URL> contents;

    std::string description() const;

  private:
    explicit SugarSyncAlbum(const SSXMLFoldedDictionary& folded);
};
