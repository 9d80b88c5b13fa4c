/*
 * Reads the Content-Encoding and Transfer-Encoding fields as comma lists and judges them against
 * what the transfer asked for. codingsOf splits a field's value, several fields of one name
 * already joined by valueForName, into trimmed, lowercased items. unreadableCodingOf checks each
 * content coding against the asked-for set and each transfer coding against chunked. toldCoding
 * makes the coding fit to quote in a message.
 */
#include "platform/net/HTTPContentCoding.h"

#include "platform/foundation/CaseFolding.h"

#include <string_view>
#include <vector>

namespace {

constexpr std::size_t codingTextLimit = 60;

// The codings of a list field, lowercased, blanks trimmed, empty items left out (RFC 9110 lists).
std::vector<std::string> codingsOf(const HTTPHeaderFields& fields, std::string_view name) {
    std::vector<std::string> codings;
    const auto value = fields.valueForName(name);
    if (!value) return codings;
    std::string_view rest = *value;
    // For example, " GZip , ,chunked" yields "gzip" and "chunked"; the blank item between the two
    // commas is dropped.
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto first = item.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        // find_last_not_of cannot fail here, because first already found a non-blank character in
        // item.
        item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
        codings.push_back(asciiLowercased(std::string(item)));
    }
    return codings;
}

bool isAskedContentCoding(const std::string& coding) {
    // "x-gzip" is gzip by another name (RFC 9110 8.4.1.3); identity is no coding at all.
    return coding == "gzip" || coding == "x-gzip" || coding == "deflate" || coding == "identity";
}

// The coding as told: printable ASCII only, cut at a sane length.
std::string toldCoding(const std::string& coding) {
    std::string told;
    // Spaces, control characters, DEL and bytes at or above 0x80 (negative as char) are dropped
    // from the first codingTextLimit characters. A longer coding gets an ellipsis.
    for (const char character : coding.substr(0, codingTextLimit))
        if (character > 0x20 && character < 0x7f) told += character;
    return coding.size() > codingTextLimit ? told + "…" : told;
}

} // namespace

std::optional<std::string> unreadableCodingOf(const HTTPHeaderFields& fields) {
    // Content codings are checked before transfer codings, so an answer wrong in both is reported
    // by its content coding.
    for (const auto& coding : codingsOf(fields, "Content-Encoding")) {
        if (!isAskedContentCoding(coding))
            return "The server sent the body in the coding \"" + toldCoding(coding) +
                   "\", which was not asked for (only " + acceptedContentCodings + " are read)";
    }
    for (const auto& coding : codingsOf(fields, "Transfer-Encoding")) {
        if (coding != "chunked")
            return "The server sent the body in the transfer coding \"" + toldCoding(coding) +
                   "\", which was not asked for (only chunked is read)";
    }
    return std::nullopt;
}

bool hasContentCoding(const HTTPHeaderFields& fields) {
    // A missing field, or one holding only identity, counts as no coding.
    for (const auto& coding : codingsOf(fields, "Content-Encoding"))
        if (coding != "identity") return true;
    return false;
}
