#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Escaping of values put into URLs, queries and form bodies, and reading them back.

// The text with every byte escaped as %XX except the unreserved characters A-Z a-z 0-9 - . _ ~, so the
// result is safe as a path segment, a query name or value, or a form field.
std::string percentEncoded(std::string_view text);

// How a "+" in escaped text reads: as itself (paths), or as a space (queries and form bodies).
enum class PlusSign { literal, space };

// The text with every %XX replaced by its byte; none when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percentDecoded(std::string_view text, PlusSign plusSign = PlusSign::literal);

// One name=value pair of a query or a form body; a name without "=" has no value.
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const URLQueryItem& other) const = default;
};

// The items of a query ("a=1&b=x%20y", without the "?"), decoded, in order; empty pieces are skipped, and
// so is a piece that does not decode.
std::vector<URLQueryItem> queryItemsFromQuery(std::string_view query);

// The items joined with "&", names and values escaped with percentEncoded: the form of both a query and an
// application/x-www-form-urlencoded body.
std::string queryFromItems(const std::vector<URLQueryItem>& items);
