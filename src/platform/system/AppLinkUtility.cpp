#include "platform/system/AppLinkUtility.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <unistd.h>

namespace {

// Letters, then letters, digits, "+", "-" and "." (so that it can be shown in a console line).
bool isValidScheme(const std::string& scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
    return std::all_of(scheme.begin(), scheme.end(), [](unsigned char symbol) {
        return std::isalnum(symbol) || symbol == '+' || symbol == '-' || symbol == '.';
    });
}

bool isOwnScheme(const std::string& scheme) {
    auto types = NSBundle::mainBundle().objectForInfoDictionaryKey("CFBundleURLTypes");
    if (!types || !types->is_array()) return false;
    for (const auto& type : *types) {
        if (!type.is_object() || !type.contains("CFBundleURLSchemes") ||
            !type["CFBundleURLSchemes"].is_array())
            continue;
        for (const auto& own : type["CFBundleURLSchemes"])
            if (own.is_string() && asciiLowercased(own.get<std::string>()) == scheme) return true;
    }
    return false;
}

// The pending link, taken from its file; none when there is none.
Result<std::optional<URL>> takePendingLink(const std::string& path) {
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return std::optional<URL>();
    auto text = readWholeFile(path);
    if (!text) return text.error();
    ::unlink(path.c_str());
    const std::string line = text->substr(0, text->find_first_of("\r\n"));
    const auto begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::optional<URL>();
    const std::string link = line.substr(begin, line.find_last_not_of(" \t") + 1 - begin);
    return std::optional<URL>(URL::URLWithString(link));
}

} // namespace

std::string AppLinkUtility::deferredAppLinkPath() {
    return ApplicationHome::path() + "/DeferredAppLink.txt";
}

void AppLinkUtility::fetchDeferredAppLink(
    std::function<void(std::optional<URL>, std::optional<Error>)> handler) {
    std::optional<URL> link;
    std::optional<Error> error;
    if (auto pending = takePendingLink(deferredAppLinkPath()); !pending) {
        error = pending.error();
        consoleLog("The deferred app link could not be read: " + error->localizedDescription);
    } else if (*pending) {
        const std::string scheme = asciiLowercased((*pending)->scheme());
        if (scheme == "https" || isOwnScheme(scheme)) {
            link = *pending;
        } else {
            const std::string shown =
                isValidScheme(scheme) ? "the scheme \"" + scheme + "\"" : "no valid scheme";
            error = Error{"A deferred app link with " + shown + " is not opened", EPERM};
            consoleLog(error->localizedDescription);
        }
    }
    DispatchQueue::main().async([handler = std::move(handler), link, error] { handler(link, error); });
}
