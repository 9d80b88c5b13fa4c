#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A body in a content coding, as a server that compresses its answers sends it.
enum class BodyCoding {
    gzip,    // RFC 1952
    deflate, // the zlib format (RFC 1950), as HTTP's "deflate" names it
};

// The body coded, with fillerBytes blanks after it inside the coding: a few bytes on the wire that inflate
// far past the body (a gzip bomb).
std::string codedBody(std::string_view body, BodyCoding coding, std::size_t fillerBytes = 0);

// The coding's name in Content-Encoding.
const char* bodyCodingName(BodyCoding coding);
