#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The kind of a folder-like listing entry, from its "type" attribute.
enum class SugarSyncCollectionType : std::int32_t {
    unknown = -1,
    workspace = 1,
    album = 2,
    folder = 3,
    syncFolder = 4
};

// A folder-like entry of a listing (a "collection" element). Read-only.
class SugarSyncCollection {
  public:
    static std::shared_ptr<SugarSyncCollection> initFromXMLContent(const SSXMLNodeDictionary& node);

    // "workspace", "album", "folder", "syncFolder" (case-sensitive); unknown for any other text or none.
    static SugarSyncCollectionType collectionTypeForString(const std::optional<std::string>& text);
    // "Workspace", "Album", "Folder", "SyncFolder"; "?" for unknown and any value outside the four.
    static std::string stringForCollectionType(SugarSyncCollectionType type);

    // Read only for a workspace; -1 for every other type.
    const std::int32_t iconId;
    const SugarSyncCollectionType type;
    const std::optional<std::string> displayName;
    // The collection itself.
    const std::optional<URL> ref;
    // Its listing.
    const std::optional<URL> contents;

    std::string description() const;

  private:
    explicit SugarSyncCollection(const SSXMLFoldedDictionary& folded);
};
