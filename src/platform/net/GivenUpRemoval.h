#pragma once

#include "platform/foundation/EndingWork.h"
#include "platform/net/HTTPTransferEngine.h"
#include "platform/net/URLRequest.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The removal of what a given-up upload made on a server, for the roads whose temporary file the main run
// loop cannot remove once the process ends. Made when the upload starts, it holds the ending back (within
// the ending's bound, EndingWork) from then on; it runs once at most: started from the HTTP core's worker
// when the upload is given up (uploadGivenUp), or claimed by the road's own removal on the main run loop.
// Destroyed unrun, it lets the ending go.
class GivenUpRemoval {
  public:
    // road and name say on the console whose file it is ("WebDAV upload", ".quorvane-upload-…"). With
    // confirming statuses, only those say the file went (a WebDAV DELETE: 200, 204), else any 2xx; a file
    // that stays is told by whenItStays, when given, instead of the console line.
    GivenUpRemoval(URLRequest removal, HTTPTransferOptions options, std::string road, std::string name,
                   std::vector<int> confirming = {}, std::function<void()> whenItStays = {});
    GivenUpRemoval(const GivenUpRemoval&) = delete;
    GivenUpRemoval& operator=(const GivenUpRemoval&) = delete;

    // Before the upload starts: a header field the removal sends too (the upload's own Authorization).
    void setHeaderValue(const std::string& value, const std::string& field);
    // True the first time only: the removal is then the caller's, and this one never runs.
    bool claim();
    // Any thread: starts the removal, unless it was claimed.
    void uploadGivenUp();

  private:
    URLRequest removal_;
    HTTPTransferOptions options_;
    std::string road_;
    std::string name_;
    std::vector<int> confirming_;
    std::function<void()> whenItStays_;
    std::atomic<bool> claimed_{false};
    std::shared_ptr<EndingWork::Hold> hold_;
};
