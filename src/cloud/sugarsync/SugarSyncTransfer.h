#pragma once

#include <memory>

class SSHttpFetcher;

// A streamed file transfer of the SugarSync client, as its caller holds it: cancel() ends it wherever it is
// (waiting for a token, or sending), and its block then gets the transport's cancelled error. Main thread
// only.
class SugarSyncTransfer {
  public:
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // The client's exchange now running, which cancel() ends.
    void setFetcher(std::shared_ptr<SSHttpFetcher> fetcher) { fetcher_ = std::move(fetcher); }

  private:
    bool cancelled_ = false;
    std::shared_ptr<SSHttpFetcher> fetcher_;
};
