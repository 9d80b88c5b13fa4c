// Feeds arbitrary bytes to the WebDAV readers: as a PROPFIND answer (the multistatus, then a listing of
// its entries) and as WWW-Authenticate field values (one per line), each Digest challenge answered. Every
// reader ends; a listing never holds more entries than were read.

#include "platform/kits/webdav/DigestAuthorization.h"
#include "platform/kits/webdav/HTTPAuthenticationChallenge.h"
#include "platform/kits/webdav/WebDAVMultistatus.h"

#include <cstdint>
#include <cstdlib>
#include <libxml/parser.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Data document(data, data + size);
    if (const auto entries = entriesFromMultistatus(document)) {
        if (listingEntries(*entries, "/dav/").size() > entries->size()) std::abort();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> fields;
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const DigestAnswerInput input{"user", "secret", "PROPFIND", "/dav/a%20b/", 1, "0a4f113b"};
    for (const auto& challenge : HTTPAuthenticationChallenge::challengesFromFields(fields))
        if (challenge.scheme == "digest") (void)digestAuthorization(challenge, input);
    return 0;
}
