#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>
#include <string>

// A folder another user shares with this one (a "receivedShare" element). displayName may be changed.
class SugarSyncReceivedShare {
  public:
    static std::shared_ptr<SugarSyncReceivedShare> initFromXMLContent(const SSXMLNodeDictionary& node);

    // Attribute "enabled" of "readAllowed" and "writeAllowed" inside "permissions".
    const bool permissionRead;
    const bool permissionWrite;
    std::optional<std::string> displayName;
    const std::optional<std::string> timeReceived;
    const std::optional<URL> sharedFolder;
    const std::optional<URL> owner;

    std::string description() const;

  private:
    explicit SugarSyncReceivedShare(const SSXMLFoldedDictionary& folded);
};
