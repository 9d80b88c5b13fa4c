#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"

#include <memory>
#include <optional>
#include <string>

// A contact of the user, from a "contact" answer. Read-only.
class SugarSyncContact {
  public:
    static std::shared_ptr<SugarSyncContact> initFromXMLContent(const SSXMLNodeDictionary& node);

    const std::optional<std::string> primaryEmailAddress;
    const std::optional<std::string> firstName;
    const std::optional<std::string> lastName;

    std::string description() const;

  private:
    explicit SugarSyncContact(const SSXMLFoldedDictionary& folded);
};
