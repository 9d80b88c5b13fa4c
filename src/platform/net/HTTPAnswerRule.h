#pragma once

#include "platform/foundation/Result.h"
#include "platform/net/HTTPURLResponse.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether a final HTTP answer is a success: the one rule every cloud road calls. Success is what HTTP
// calls success, a 2xx status (WebDAV's 207 Multi-Status for a listing, 201 Created and 204 No Content
// included). Any other final status is a failure; so is a redirect the exchange did not follow (a body
// sent with another method, or a server that points elsewhere), told with where the server points.
bool isSuccessStatus(int statusCode);

// The status as told: "status 404", or for a redirect "status 301 and points to http://host/new/" (the
// Location without query or fragment, which may carry secrets).
std::string answerStatusText(const HTTPURLResponse& response);

// Nothing for a success; else the failure, its code the status: "The server answered with " and the status as
// told. An exchange that ended without an answer fails as a bad server response.
std::optional<Error> failureOfAnswer(const std::optional<HTTPURLResponse>& response);

// A 206 Partial Content answering a request that asked for no range (no Range field) is taken only as the
// whole body: its Content-Range is "bytes 0-(N-1)/N" and a Content-Length it has is N; a content-coded one
// must have that Content-Length, as its Content-Range counts the coded bytes. Any other (a part, a "*"
// total, no Content-Range) is the failure, told with the range the server sent. Else the whole length N,
// which the body's bytes as sent must then be.
Result<std::uint64_t> wholeLengthOfPartialAnswer(const HTTPURLResponse& response);

// The failure of a partial answer taken as the whole body whose body came to another length.
Error partialAnswerOfOtherLength(std::uint64_t received, std::uint64_t whole);
// For a request whose success its protocol names by status (WebDAV's MOVE: 201 or 204; DELETE: 200 or
// 204), the rule above narrowed: only those statuses count (one outside 2xx too, when the caller lists
// it: a removal's 404, nothing there), and 207 Multi-Status only when its body was
// read (`multistatus`, the statuses it holds) and holds at least one status, every one a 2xx. Anything
// else is a failure told with the server's status (202 included); a 207's code is its first failing status.
std::optional<Error> failureOfConfirmingAnswer(const std::optional<HTTPURLResponse>& response,
                                               const std::vector<int>& confirming,
                                               const std::optional<std::vector<int>>& multistatus);
