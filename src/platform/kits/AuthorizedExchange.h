#pragma once

#include "platform/foundation/URL.h"
#include "platform/kits/TokenRenewal.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/net/WebOrigin.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Whether an answer "refused" renews the token and sends the request again.
enum class AuthorizedRefusal { renewOnce, isTheAnswer };

// The one authorised exchange of every client that renews a token: send with the access token; when the
// service refuses it (401), renew it once through TokenRenewal (one renewal, shared by every request that
// waits for it) and send again; a second refusal is the request's answer, and a failed renewal fails every
// request that waited for it.
//
// The token goes only to the service's own origins (scheme, host and port), and only an answer from one of
// them can refuse it: a request to another origin goes without the token, and a 401 from another origin
// (the target of a redirect) renews nothing. How the token is written into "Authorization" is the kit's
// ("Bearer " and the token by default), and so is whether a token refused after the renewal came to hold
// another one is answered with that one (RefusedTokenRenewal).
//
// Protocol: send (the current token: renewed first when it is about to expire, or the renewal out awaited)
// or sendWithToken (a token the caller holds, none allowed). The exchange calls the transfer once per
// sending with the "Authorization" value to set (none: send without). The transfer hands each answer to
// `refused` before it finishes: true means the exchange took the answer as a refusal and sends again (the
// transfer drops that answer); false means the answer is the caller's. `fail` runs instead of a sending when
// no token can be had (no sign-in, a failed renewal), with the renewal's failure (none: not signed in).
//
// Threads: as TokenRenewal's. The exchange is a small value; copies share the renewal.
template <class Failure> class AuthorizedExchange {
  public:
    using Renewal = TokenRenewal<Failure>;
    // The answer to one sending: true when the exchange renews and sends again.
    using Refused = std::function<bool(const HTTPURLResponse& answer)>;
    using Transfer = std::function<void(const std::optional<std::string>& authorization, Refused refused)>;
    using RequestTransfer = std::function<void(const URLRequest& request, Refused refused)>;
    using Fail = typename Renewal::Fail;

    static constexpr int refusalStatus = 401;

    // origins: the addresses (or their origins) the token may go to.
    AuthorizedExchange(std::shared_ptr<Renewal> renewal, const std::vector<std::string>& origins,
                       std::string scheme = "Bearer ",
                       RefusedTokenRenewal refusedToken = RefusedTokenRenewal::unlessReplaced)
        : renewal_(std::move(renewal)), scheme_(std::move(scheme)), refusedToken_(refusedToken) {
        for (const auto& origin : origins)
            if (auto accepted = webOrigin(origin); !accepted.empty()) origins_.push_back(std::move(accepted));
    }

    const std::shared_ptr<Renewal>& renewal() const { return renewal_; }

    // Whether the token may go to this address.
    bool carriesToken(const std::string& address) const {
        const std::string origin = webOrigin(address);
        return !origin.empty() && std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
    }

    void send(const URL& address, Transfer transfer, Fail fail,
              AuthorizedRefusal refusal = AuthorizedRefusal::renewOnce) const {
        if (!carriesToken(address.absoluteString())) return transfer(std::nullopt, answerIsTheCallers());
        auto attempt = this->attempt(std::move(transfer), refusal);
        renewal_->currentToken([renewal = renewal_, attempt, fail,
                                refusedToken = refusedToken_](const std::optional<std::string>& token,
                                                              const std::optional<Failure>& failure) {
            if (!token) return fail(failure);
            renewal->sendWithToken(*token, attempt, fail, refusedToken);
        });
    }

    // With the token the caller holds; a request that carries none is sent without one and renews nothing.
    // renewing, when set, runs once a refusal has been taken, before the renewal starts.
    void sendWithToken(const std::optional<std::string>& token, const URL& address, Transfer transfer,
                       Fail fail, AuthorizedRefusal refusal = AuthorizedRefusal::renewOnce,
                       std::function<void()> renewing = {}) const {
        if (!token || !carriesToken(address.absoluteString()))
            return transfer(std::nullopt, answerIsTheCallers());
        renewal_->sendWithToken(*token, attempt(std::move(transfer), refusal, std::move(renewing)),
                                std::move(fail), refusedToken_);
    }

    // The request forms: the request is handed over with its "Authorization" set (or left without).
    void send(const URLRequest& request, RequestTransfer transfer, Fail fail,
              AuthorizedRefusal refusal = AuthorizedRefusal::renewOnce) const {
        send(request.url, withAuthorization(request, std::move(transfer)), std::move(fail), refusal);
    }
    void sendWithToken(const std::optional<std::string>& token, const URLRequest& request,
                       RequestTransfer transfer, Fail fail,
                       AuthorizedRefusal refusal = AuthorizedRefusal::renewOnce,
                       std::function<void()> renewing = {}) const {
        sendWithToken(token, request.url, withAuthorization(request, std::move(transfer)), std::move(fail),
                      refusal, std::move(renewing));
    }

  private:
    static Refused answerIsTheCallers() {
        return [](const HTTPURLResponse&) { return false; };
    }

    static Transfer withAuthorization(URLRequest request, RequestTransfer transfer) {
        return [request = std::move(request), transfer = std::move(transfer)](
                   const std::optional<std::string>& authorization, Refused refused) {
            URLRequest sent = request;
            if (authorization) sent.setValue(*authorization, "Authorization");
            transfer(sent, std::move(refused));
        };
    }

    typename Renewal::Attempt attempt(Transfer transfer, AuthorizedRefusal refusal,
                                      std::function<void()> renewing = {}) const {
        return [exchange = *this, transfer = std::move(transfer), refusal,
                renewing = std::move(renewing)](const std::string& token, std::function<void()> renew) {
            transfer(exchange.scheme_ + token,
                     [exchange, refusal, renewing, renew](const HTTPURLResponse& answer) {
                         const bool takesRefusal = refusal == AuthorizedRefusal::renewOnce && renew &&
                                                   answer.statusCode() == refusalStatus &&
                                                   exchange.carriesToken(answer.url().absoluteString());
                         if (!takesRefusal) return false;
                         if (renewing) renewing();
                         renew();
                         return true;
                     });
        };
    }

    std::shared_ptr<Renewal> renewal_;
    std::vector<std::string> origins_;
    std::string scheme_;
    RefusedTokenRenewal refusedToken_;
};
