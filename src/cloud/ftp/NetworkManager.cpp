#include "cloud/ftp/NetworkManager.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/foundation/Shared.h"
#include "platform/kits/ftp/CFURLCreateCopyAppendingPathComponent.h"
#include "platform/kits/ftp/FTPLocation.h"

#include <algorithm>
#include <cctype>

namespace {

// A text of only blanks and tabs gives ""; otherwise the text runs from the first to the last
// other character, so "  a b\t" gives "a b".
std::string trimmingBlanksAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

NetworkManager& NetworkManager::sharedInstance() {
    // A function-local static is initialised once, on the first call, even when threads call at
    // the same time.
    static Shared<NetworkManager> instance(new NetworkManager());
    return *instance;
}

std::optional<URL> NetworkManager::smartURLForString(const std::string& text) const {
    const std::string trimmed = trimmingBlanksAndTabs(collapsingDoubledSlashes(text));
    if (trimmed.empty()) return std::nullopt;
    const auto separator = trimmed.find("://");
    if (separator != std::string::npos && asciiLowercased(trimmed.substr(0, separator)) != "ftp")
        return std::nullopt;
    auto escaped = percentEscapedLocation(trimmed);
    if (!escaped) return std::nullopt;
    const std::string urlText = separator == std::string::npos ? "ftp://" + *escaped : *escaped;
    // A URL needs a host after the scheme.
    if (urlText.size() <= urlText.find("://") + 3 || urlText[urlText.find("://") + 3] == '/')
        return std::nullopt;
    return URL::URLWithString(urlText);
}

std::optional<URL> NetworkManager::smartURLForEntry(const std::string& folderLocation,
                                                    const std::string& name, EntryKind kind) const {
    // Such a name would not be one entry of that folder, so it is refused before any URL is made.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::nullopt;
    const auto folder = smartURLForString(folderLocation);
    if (!folder) return std::nullopt;
    // The last argument marks a folder, whose URL ends in "/".
    return CFURLCreateCopyAppendingPathComponent(*folder, name, kind == EntryKind::folder);
}

bool NetworkManager::isImageURL(const URL& url) {
    const std::string extension = asciiLowercased(url.pathExtension());
    return extension == "gif" || extension == "png" || extension == "jpg";
}

std::string NetworkManager::temporaryFolder() {
    const std::string folder = ApplicationHome::path() + "/tmp";
    // Made only inside the data folder held; a folder that cannot be made fails the write that follows.
    (void)NSFileManager::defaultManager().createDirectoryAtPath(folder, true);
    return folder;
}

std::optional<std::string> NetworkManager::pathForTestImage(const std::string& sourcePath) {
    auto& files = NSFileManager::defaultManager();
    const auto name = lastPathComponent(sourcePath);
    const auto target = safeJoin(temporaryFolder(), name);
    const auto source = files.attributesOfItemAtPath(sourcePath);
    if (!target || !source) return std::nullopt;
    // A copy already there with the source's size is returned without reading the source.
    if (const auto copy = files.attributesOfItemAtPath(*target); copy && copy->size == source->size)
        return target;
    const auto contents = files.contentsAtPath(sourcePath);
    if (!contents || !files.createFileAtPath(*target, *contents)) return std::nullopt;
    return target;
}

std::string NetworkManager::pathForTemporaryFileWithPrefix(const std::string& prefix) {
    // Each call draws a new UUID, so two calls with the same prefix give different paths.
    return temporaryFolder() + "/" + prefix + "-" + NSUUID().UUIDString();
}
