#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "cloud/sugarsync/SugarSyncXMLTemplate.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A workspace (a computer synced to the service), from a "workspace" answer. Only displayName may be
// changed before an update.
class SugarSyncWorkspace {
  public:
    static std::shared_ptr<SugarSyncWorkspace> initFromXMLContent(const SSXMLNodeDictionary& node);

    const std::int32_t iconId;
    std::optional<std::string> displayName;
    const std::optional<std::string> dsid;
    const std::optional<std::string> timeCreated;
    const std::optional<URL> collections;
    const std::optional<URL> files;
    const std::optional<URL> contents;

    // serviceAddress/workspace/DSID (resourceURLForDsid).
    URL resourceURL(const URL& serviceAddress) const;
    // The "updateWorkspace" body: display name, dsid, time created, then the resource URL three times; a
    // value the workspace lacks is empty text.
    std::string fillXMLTemplate(const SugarSyncXMLTemplate& xmlTemplate, const URL& serviceAddress) const;
    std::string description() const;

  private:
    explicit SugarSyncWorkspace(const SSXMLFoldedDictionary& folded);
};
