#pragma once

#include "support/http/LocalHTTPServer.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The SugarSync REST service as its public reference describes it, on 127.0.0.1, for tests and device
// scripts. One account:
//   POST /app-authorization   appAuthorization (user name, password, application, key pair)
//                             → 201, Location .../app-authorization/ID (the refresh token); else 401
//   POST /authorization       tokenAuthRequest (key pair, refresh token) → 201, Location .../authorization/ID
//                             (the access token) and <authorization> with <expiration> and <user>; else 401
//   GET  /user/566494         the user (magic briefcase :sc:566494:2, deleted files :sc:566494:9)
//   GET  /folder/:sc:566494:N[/contents[?type=folder|file]]   a folder, its collectionContents
//   POST /folder/...          <folder>, <file> or <fileCopy source="..."> → 201 with Location
//   PUT  /folder/..., /file/... (displayName, parent, mediaType) — a file answers with itself
//   GET  /file/:sc:566494:N[/version]; POST .../version → 201; GET|PUT .../data (the bytes, 204 for PUT)
//   DELETE /folder/..., /file/... → 204
// Every resource route wants "Authorization" to be an access token it issued that has not expired (an hour)
// and was not rejected; else 401. Unknown resources are 404, request bodies it cannot read 400. Uploaded
// bytes are kept in the data folder given, one file per SugarSync file. Every request is recorded (server()).
//
// Protocol: make it, set knobs, start(), talk to baseURL(); knobs and reads work from any thread.
class SugarSyncFakeService {
  public:
    static constexpr const char* defaultUserName = "jdoe@example.com";
    static constexpr const char* defaultPassword = "correct horse battery";

    explicit SugarSyncFakeService(std::string dataFolder, std::string userName = defaultUserName,
                                  std::string password = defaultPassword);
    // Stops serving before the service's state goes.
    ~SugarSyncFakeService() { server_.stop(); }
    SugarSyncFakeService(const SugarSyncFakeService&) = delete;
    SugarSyncFakeService& operator=(const SugarSyncFakeService&) = delete;

    void start();
    // "http://127.0.0.1:PORT", the service's API address.
    std::string baseURL() const { return server_.baseURL(); }
    // The record of requests and the general knobs (answerNextRequestsWith, delays, cut-off bodies).
    LocalHTTPServer& server() { return server_; }

    std::string userURL() const;
    std::string magicBriefcaseURL() const;
    // Adds an item to the folder (a folder URL) without a request; returns the new item's URL.
    std::string addFolder(const std::string& parentURL, const std::string& name);
    std::string addFile(const std::string& parentURL, const std::string& name, const std::string& mediaType,
                        const std::string& bytes);
    // The bytes last uploaded to (or added with) that file; none when it has none.
    std::optional<std::string> storedBytes(const std::string& fileURL) const;
    struct Entry {
        std::string url;
        bool isFolder = false;
        std::string name;
    };
    // The items in the folder (a folder URL), oldest first.
    std::vector<Entry> children(const std::string& folderURL) const;
    std::vector<std::string> issuedRefreshTokens() const;
    std::vector<std::string> issuedAccessTokens() const;

    // -- knobs --
    // Only these application keys are accepted from now on (by default any are).
    void requireApplicationKeys(std::string applicationId, std::string accessKeyId,
                                std::string privateAccessKey);
    // Answers 201 without "Location" to every creation while set.
    void setLocationOmitted(bool omitted);
    // Answers 201 with this "Location" text to every creation while set (the item is still made).
    void setLocationText(std::optional<std::string> text);
    // The <expiration> text of access-token answers (by default an hour from now, UTC).
    void setTokenExpirationText(std::optional<std::string> text);
    // The whole body of access-token answers (still 201 with Location); none restores the usual one.
    void setTokenAnswerBody(std::optional<std::string> body);
    // Every access token issued so far gets 401 from now on, as once they expire.
    void expireIssuedAccessTokens();
    // While set, every access token, new ones too, gets 401.
    void setRejectEveryAccessToken(bool rejected);
    // Every refresh token issued so far is refused (401) from now on, as after the user revoked the sign-in.
    void revokeIssuedRefreshTokens();

  private:
    struct Item {
        bool isFolder = false;
        std::string name;
        std::string mediaType;
        std::string parentId;
        std::string timeCreated;
        int versions = 0;
    };

    void addRoutes();
    void signIn(const RecordedRequest& request, httplib::Response& response);
    void issueAccessToken(const RecordedRequest& request, httplib::Response& response);
    // False (and the 401 answer set) unless the request carries a usable access token.
    bool authorized(const RecordedRequest& request, httplib::Response& response) const;
    void answerCreated(httplib::Response& response, const std::string& location) const;

    std::string folderURL(const std::string& id) const;
    std::string fileURL(const std::string& id) const;
    std::string dataPath(const std::string& id) const;
    std::string folderXML(const std::string& id) const;
    std::string fileXML(const std::string& id) const;
    std::string contentsXML(const std::string& id, const std::string& type) const;
    std::string newId();

    LocalHTTPServer server_;
    const std::string dataFolder_;
    const std::string userName_;
    const std::string password_;

    mutable std::mutex mutex_;
    std::optional<std::vector<std::string>> requiredKeys_;
    bool locationOmitted_ = false;
    std::optional<std::string> locationText_;
    std::optional<std::string> expirationText_;
    std::optional<std::string> tokenAnswerBody_;
    bool rejectEveryAccessToken_ = false;
    std::set<std::string> refreshTokens_;
    std::vector<std::string> refreshTokenOrder_;
    std::map<std::string, std::chrono::system_clock::time_point> accessTokens_;
    std::vector<std::string> accessTokenOrder_;
    std::map<std::string, Item> items_;
    int nextId_ = 100;
};
