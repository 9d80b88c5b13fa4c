#pragma once

#include "platform/foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>

// The one helper of the FTP screens: it turns location texts (a host with an optional port and a folder
// path, as typed or as the screens join them with "/", with or without "ftp://") into FTP URLs, counts the
// network operations the screens report, and offers small file helpers in the temporary folder.
//
// sharedInstance() may be called from any thread; the count is changed from the main thread only.
class NetworkManager {
  public:
    enum class EntryKind { file, folder };

    static NetworkManager& sharedInstance();

    // The escaped FTP URL of a location text: doubled slashes collapsed in one pass (a leading "scheme://"
    // kept), blanks and tabs trimmed, "ftp://" put in front when there is no scheme. Nothing for an empty
    // text, a scheme other than ftp, or a text holding CR, LF or NUL.
    std::optional<URL> smartURLForString(const std::string& text) const;
    // The FTP URL of an entry the server listed in the folder at that location text: the folder's URL
    // with the name escaped as one path segment, so that every byte of the name ("%", blanks at its ends)
    // names exactly that entry; a folder's URL ends in "/". Nothing when the folder makes no URL or the
    // name is empty, "." or "..", or holds "/", CR, LF or NUL.
    std::optional<URL> smartURLForEntry(const std::string& folderLocation, const std::string& name,
                                        EntryKind kind) const;

    void didStartNetworkOperation() { ++networkOperationCount_; }
    void didStopNetworkOperation() { --networkOperationCount_; }
    std::uint64_t networkOperationCount() const { return networkOperationCount_; }
    void setNetworkOperationCount(std::uint64_t count) { networkOperationCount_ = count; }

    // True for the extensions gif, png and jpg in any letter case.
    static bool isImageURL(const URL& url);
    // A copy of the file in the temporary folder under its own name; copied again only when the copy
    // there has another size. Nothing when the source cannot be read or the copy cannot be written.
    static std::optional<std::string> pathForTestImage(const std::string& sourcePath);
    // A fresh path "prefix-UUID" in the temporary folder; nothing is created.
    static std::string pathForTemporaryFileWithPrefix(const std::string& prefix);
    // The temporary folder (inside the data folder), made when missing.
    static std::string temporaryFolder();

  private:
    NetworkManager() = default;
    std::uint64_t networkOperationCount_ = 0;
};
