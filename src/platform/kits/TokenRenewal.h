#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Whether a token refused after the renewal came to hold another one is answered with that one (the
// renewal holds the sign-in's tokens), or renewed in any case (the kit keeps its tokens elsewhere and the
// renewal only lets one run at a time).
enum class RefusedTokenRenewal { unlessReplaced, always };

// The one "send with the access token, renew it once when the service refuses it, send again" of every
// client that renews a token. A kit makes it from three functions of its own:
// - renew: asks the service for new tokens with the refresh token it is handed (none for a sign-in that
//   has none, such as a token supplied by the application) and ends exactly once through `done`;
// - store: keeps a grant where the kit keeps its sign-in (the keychain store); may be empty;
// - the policy for a refused grant: the service no longer takes the refresh token (a revoked sign-in).
//   The renewal then forgets both tokens and ends the sign-in, and the policy forgets the stored sign-in,
//   so that the next screen asks for a new one instead of failing on dead tokens; may be empty.
//
// Protocol: signIn with the tokens a sign-in (or a stored one) gave; then send, currentToken and renew in
// any number and order. One renewal at a time: callers that need one while one is out wait for it and hear
// how it ended. A caller whose refused token has been replaced meanwhile hears the new token at once and
// retries with it; nothing is renewed for it. signOut, and a refused grant, end the sign-in: a renewal
// still out then ends for its waiters as "not signed in" and its grant is dropped; every later call fails
// at once until the next signIn. A failure without a refusal (no answer, an unreadable one) keeps the
// tokens. "Not signed in" is a completion without a token and without a failure: each kit maps it to its
// own error.
//
// Threads: every member may be called from any thread. The state is under one lock. store and the policy
// run under it (they must not call back into the renewal); renew, the attempts and the completions never
// do. A completion runs on the thread that ended the renewal (the thread that called `done`), or on the
// calling thread when no renewal was needed; a kit that promises its callers a queue hops there itself.
template <class Failure> class TokenRenewal : public std::enable_shared_from_this<TokenRenewal<Failure>> {
  public:
    using Expiry = std::chrono::steady_clock::time_point;

    // A token with less than this left is renewed before it is handed out.
    static constexpr std::chrono::seconds renewalMargin{60};

    struct Grant {
        std::string accessToken;
        // A new refresh token, when the service rotates it.
        std::optional<std::string> refreshToken;
        std::optional<Expiry> expiry;
    };

    // How one renewal ended.
    struct Outcome {
        std::optional<Grant> grant;
        std::optional<Failure> failure;
        bool grantRefused = false;

        static Outcome granted(Grant grant) { return Outcome{std::move(grant), std::nullopt, false}; }
        // The service refused the refresh token: the sign-in is over.
        static Outcome refused(Failure failure) { return Outcome{std::nullopt, std::move(failure), true}; }
        // No tokens this time (no answer, an unreadable one, no refresh token to send): tokens stay.
        static Outcome failed(std::optional<Failure> failure) {
            return Outcome{std::nullopt, std::move(failure), false};
        }
    };

    using Renew = std::function<void(const std::optional<std::string>& refreshToken,
                                     std::function<void(Outcome)> done)>;
    using Store = std::function<void(const Grant& grant)>;
    using RefusedGrantPolicy = std::function<void(const std::optional<std::string>& refusedRefreshToken)>;
    // The token to send, or none with the failure (none: no one is signed in).
    using TokenCompletion = std::function<void(const std::optional<std::string>& accessToken,
                                               const std::optional<Failure>& failure)>;
    // One exchange with the token. It calls `refused` instead of finishing when the service refused the
    // token and a repeat is still allowed; `refused` is empty on the repeat.
    using Attempt = std::function<void(const std::string& accessToken, std::function<void()> refused)>;
    using Fail = std::function<void(const std::optional<Failure>& failure)>;

    TokenRenewal(Renew renew, Store store, RefusedGrantPolicy onRefusedGrant)
        : renew_(std::move(renew)), store_(std::move(store)), onRefusedGrant_(std::move(onRefusedGrant)) {}
    TokenRenewal(const TokenRenewal&) = delete;
    TokenRenewal& operator=(const TokenRenewal&) = delete;

    // Starts a sign-in with these tokens; a renewal still out is dropped.
    void signIn(std::optional<std::string> accessToken, std::optional<std::string> refreshToken,
                std::optional<Expiry> expiry = std::nullopt) {
        std::lock_guard lock(mutex_);
        ++signIn_;
        ended_ = false;
        accessToken_ = std::move(accessToken);
        refreshToken_ = std::move(refreshToken);
        expiry_ = expiry;
    }

    // Forgets both tokens; every later call fails until signIn. The kit forgets its stored sign-in itself.
    void signOut() {
        std::lock_guard lock(mutex_);
        endSignIn();
    }

    bool isSignedIn() const {
        std::lock_guard lock(mutex_);
        return !ended_;
    }
    std::optional<std::string> accessToken() const {
        std::lock_guard lock(mutex_);
        return accessToken_;
    }
    std::optional<std::string> refreshToken() const {
        std::lock_guard lock(mutex_);
        return refreshToken_;
    }
    // Whether a renewal is out.
    bool isRenewing() const {
        std::lock_guard lock(mutex_);
        return !waiters_.empty();
    }

    // The token held, while it has more than the margin left; else a renewal's.
    void currentToken(TokenCompletion completion) {
        std::optional<std::string> token;
        {
            std::lock_guard lock(mutex_);
            if (ended_) return notSignedIn(completion);
            const bool fresh = !expiry_ || *expiry_ - std::chrono::steady_clock::now() > renewalMargin;
            if (accessToken_ && fresh) token = accessToken_;
        }
        if (token) return completion(token, std::nullopt);
        renew(std::nullopt, std::move(completion));
    }

    // A new token after the service refused refusedToken: the held one when it has been replaced
    // meanwhile, else the renewal's (the one out, or a new one). Without a refused token: always a
    // renewal's.
    void renew(const std::optional<std::string>& refusedToken, TokenCompletion completion) {
        std::optional<std::string> refreshToken;
        std::optional<std::string> replacement;
        std::uint64_t signIn = 0;
        {
            std::lock_guard lock(mutex_);
            if (ended_) return notSignedIn(completion);
            if (refusedToken && accessToken_ && accessToken_ != refusedToken) {
                replacement = accessToken_;
            } else {
                waiters_.push_back(std::move(completion));
                if (waiters_.size() > 1) return;
                refreshToken = refreshToken_;
                signIn = signIn_;
            }
        }
        if (replacement) return completion(replacement, std::nullopt);
        renew_(refreshToken, [self = this->shared_from_this(), sent = refreshToken, signIn](Outcome outcome) {
            self->finishRenewal(sent, signIn, std::move(outcome));
        });
    }

    // Runs the attempt with the current token; when the service refuses it, renews once and runs it again.
    void send(Attempt attempt, Fail fail) {
        auto self = this->shared_from_this();
        currentToken([self, attempt, fail](const std::optional<std::string>& token,
                                           const std::optional<Failure>& failure) {
            if (!token) return fail(failure);
            self->sendWithToken(*token, attempt, fail);
        });
    }

    // The same with a token the caller holds (it may have been handed out earlier, or by another party).
    void sendWithToken(const std::string& token, Attempt attempt, Fail fail,
                       RefusedTokenRenewal renewal = RefusedTokenRenewal::unlessReplaced) {
        std::optional<std::string> refused;
        if (renewal == RefusedTokenRenewal::unlessReplaced) refused = token;
        attempt(token, [self = this->shared_from_this(), attempt, fail, refused] {
            self->renew(refused, [attempt, fail](const std::optional<std::string>& renewed,
                                                 const std::optional<Failure>& renewalFailure) {
                if (!renewed) return fail(renewalFailure);
                attempt(*renewed, {});
            });
        });
    }

  private:
    static void notSignedIn(const TokenCompletion& completion) { completion(std::nullopt, std::nullopt); }

    void endSignIn() {
        ++signIn_;
        ended_ = true;
        accessToken_.reset();
        refreshToken_.reset();
        expiry_.reset();
    }

    void finishRenewal(const std::optional<std::string>& sentRefreshToken, std::uint64_t signIn,
                       Outcome outcome) {
        std::vector<TokenCompletion> waiters;
        std::optional<std::string> token;
        std::optional<Failure> failure = outcome.failure;
        {
            std::lock_guard lock(mutex_);
            waiters.swap(waiters_);
            if (signIn != signIn_) {
                // Signed out, or in anew, while this renewal was out: its answer belongs to no one.
                token = accessToken_;
                failure.reset();
            } else if (outcome.grant) {
                accessToken_ = outcome.grant->accessToken;
                expiry_ = outcome.grant->expiry;
                if (outcome.grant->refreshToken) refreshToken_ = outcome.grant->refreshToken;
                token = accessToken_;
                if (store_) store_(Grant{*accessToken_, refreshToken_, expiry_});
            } else if (outcome.grantRefused && refreshToken_ == sentRefreshToken) {
                endSignIn();
                if (onRefusedGrant_) onRefusedGrant_(sentRefreshToken);
            }
        }
        for (const auto& waiter : waiters)
            waiter(token, token ? std::nullopt : failure);
    }

    const Renew renew_;
    const Store store_;
    const RefusedGrantPolicy onRefusedGrant_;

    mutable std::mutex mutex_;
    // Counts sign-ins and sign-outs, so a renewal's end knows whether its sign-in still holds.
    std::uint64_t signIn_ = 0;
    bool ended_ = false;
    std::optional<std::string> accessToken_;
    std::optional<std::string> refreshToken_;
    std::optional<Expiry> expiry_;
    // Callers waiting for the renewal out; empty when none is out.
    std::vector<TokenCompletion> waiters_;
};
