#pragma once

#include <string>

// The Dropbox API client of a signed-in user: every request it sends carries the user's access token. The
// routes the browser screens need (listing, upload, download, folders) are added with them.
class DBUserClient {
  public:
    explicit DBUserClient(std::string accessToken) : accessToken_(std::move(accessToken)) {}

    const std::string& accessToken() const { return accessToken_; }

  private:
    std::string accessToken_;
};
