#pragma once

#include "platform/kits/webdav/HTTPAuthenticationChallenge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Answers a WebDAV server's authentication challenges with one user name and password, and keeps
// answering in the same way, so later requests carry credentials from the start instead of being sent
// twice.
//
// Protocol: one thread only (the client's main thread). answerChallenges() when a server challenges;
// authorizationForRequest() for each request after that. The password goes only into the header values
// returned here, never into an address or a console line.
class WebDAVAuthenticator {
  public:
    WebDAVAuthenticator(std::string userName, std::string password);
    const std::string& userName() const { return userName_; }

    // The Authorization value to send before any challenge: none until a challenge has been answered;
    // then the same scheme (Digest with its last nonce and the next nonce count).
    std::optional<std::string> authorizationForRequest(const std::string& method, const std::string& uri);

    // Answers the strongest challenge it can (Digest before Basic) and keeps it for later requests. None
    // when no challenge can be answered (another scheme, a Digest variant not offered here).
    std::optional<std::string> answerChallenges(const std::vector<HTTPAuthenticationChallenge>& challenges,
                                                const std::string& method, const std::string& uri);

  private:
    std::optional<std::string> answer(const HTTPAuthenticationChallenge& challenge, const std::string& method,
                                      const std::string& uri);

    const std::string userName_;
    const std::string password_;
    std::optional<HTTPAuthenticationChallenge> answered_;
    std::uint32_t nonceCount_ = 0;
};
