#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "cloud/sugarsync/SugarSyncXMLTemplate.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>
#include <string>

// A folder, from a "folder" answer. displayName and parent may be changed before an update (a new parent
// moves the folder).
class SugarSyncFolder {
  public:
    static std::shared_ptr<SugarSyncFolder> initFromXMLContent(const SSXMLNodeDictionary& node);

    // Attribute "enabled" of element "sharing".
    const bool sharingEnabled;
    std::optional<std::string> displayName;
    std::optional<URL> parent;
    const std::optional<std::string> dsid;
    const std::optional<std::string> timeCreated;
    const std::optional<URL> collections;
    const std::optional<URL> files;
    const std::optional<URL> contents;

    // serviceAddress/folder/DSID (resourceURLForDsid).
    URL resourceURL(const URL& serviceAddress) const;
    // The "updateFolder" body: display name, dsid, time created, parent (empty text without one), then the
    // resource URL three times; a value the folder lacks is empty text.
    std::string fillXMLTemplate(const SugarSyncXMLTemplate& xmlTemplate, const URL& serviceAddress) const;
    std::string description() const;

  private:
    explicit SugarSyncFolder(const SSXMLFoldedDictionary& folded);
};
