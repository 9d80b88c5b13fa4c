#pragma once

#include "platform/net/HTTPHeaderFields.h"

#include <optional>
#include <string>

// The codings the HTTP core reads. It asks for gzip and deflate (Accept-Encoding) and libcurl undoes them
// before the body reaches the core, so every bound on a body (the declared size, the memory limits, the
// listing cap) holds the decoded bytes. It asks for no transfer coding (no TE field), so only chunked
// framing is read there.
inline constexpr const char* acceptedContentCodings = "gzip, deflate";

// Why an answer's body cannot be read as the core asked for it: a content coding it did not ask for, or a
// transfer coding besides chunked. None when the body can be read.
std::optional<std::string> unreadableCodingOf(const HTTPHeaderFields& fields);

// Whether the body comes content-coded: its Content-Length then counts the coded bytes, not the body's.
bool hasContentCoding(const HTTPHeaderFields& fields);
