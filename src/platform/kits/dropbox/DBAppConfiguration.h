#pragma once

#include <cstdint>
#include <string>

// What the Dropbox kit is set up with: the application key and the service's three hosts (the web site
// with the authorization page, the API host and the content host). Tests point the hosts at a fake.
struct DBAppConfiguration {
    std::string appKey;
    // Where the authorization page sends the person back; "" means the kit's own, redirectAddress().
    std::string redirectURI;
    std::string webBaseURL = "https://www.dropbox.com";
    std::string apiBaseURL = "https://api.dropboxapi.com";
    std::string contentBaseURL = "https://content.dropboxapi.com";
    // files/upload takes at most this many bytes in one request; a longer file goes up through an upload
    // session, in requests of uploadSessionChunkBytes each (never more than the limit).
    std::int64_t uploadRequestLimit = 150'000'000;
    std::int64_t uploadSessionChunkBytes = 64 * 1024 * 1024;

    // redirectURI, else "db-" + the application key + "://1/connect"; "" without a key.
    std::string redirectAddress() const {
        if (!redirectURI.empty()) return redirectURI;
        return appKey.empty() ? "" : "db-" + appKey + "://1/connect";
    }
};
