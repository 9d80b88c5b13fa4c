#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "cloud/sugarsync/SugarSyncUserQuota.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The signed-in user, from the "user" answer. Read-only once made.
class SugarSyncUser {
  public:
    // From the node an XPath query selected (the answer's root element "user").
    static std::shared_ptr<SugarSyncUser> initFromXMLContent(const SSXMLNodeDictionary& node);

    const std::optional<std::string> username;
    const std::optional<std::string> nickname;
    const std::optional<URL> workspaces;
    const std::optional<URL> syncfolders;
    const std::optional<URL> deleted;
    // The user's own root folder, which the browsers list.
    const std::optional<URL> magicBriefcase;
    const std::optional<URL> webArchive;
    const std::optional<URL> mobilePhotos;
    const std::optional<URL> receivedShares;
    const std::optional<URL> contacts;
    const std::optional<URL> albums;
    const std::optional<URL> recentActivities;
    const std::optional<URL> publicLinks;
    // Only when the answer holds a "quota" element with child elements.
    const std::optional<SugarSyncUserQuota> quota;
    const std::int64_t maximumPublicLinkSize;

    // Several lines for logs; quota values show as -1 without a quota.
    std::string description() const;

  private:
    explicit SugarSyncUser(const SSXMLFoldedDictionary& folded);
};
