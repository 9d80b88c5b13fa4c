#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "cloud/sugarsync/SugarSyncFileImage.h"
#include "cloud/sugarsync/SugarSyncXMLTemplate.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A file, from a "file" answer. publicLinkEnabled, displayName, parent and mediaType may be changed before
// an update.
class SugarSyncFile {
  public:
    static std::shared_ptr<SugarSyncFile> initFromXMLContent(const SSXMLNodeDictionary& node);

    // Attribute "enabled" of element "publicLink".
    bool publicLinkEnabled;
    const bool presentOnServer;
    std::optional<std::string> displayName;
    std::optional<URL> parent;
    std::optional<std::string> mediaType;
    const std::optional<std::string> dsid;
    const std::int64_t size;
    // The service's text, not read as a date.
    const std::optional<std::string> lastModified;
    const std::optional<std::string> timeCreated;
    const std::optional<URL> fileData;
    const std::optional<URL> versions;
    // The "publicLink" element's text.
    const std::optional<URL> publicLink;
    // Only for an answer holding an "image" element with child elements.
    const std::optional<SugarSyncFileImage> image;

    // serviceAddress/file/DSID (resourceURLForDsid).
    URL resourceURL(const URL& serviceAddress) const;
    // The "updateFile" body (11 values) or, for a file with image data, "updateFileImage" (14): display name,
    // dsid, time created, parent, size, last modified, media type, present on server, the resource URL
    // twice, public link enabled (truth values as "true"/"false"), then height, width and rotation. A value
    // the file lacks is empty text. The caller picks the template by `image`.
    std::string fillXMLTemplate(const SugarSyncXMLTemplate& xmlTemplate, const URL& serviceAddress) const;
    std::string description() const;

  private:
    explicit SugarSyncFile(const SSXMLFoldedDictionary& folded);
};
