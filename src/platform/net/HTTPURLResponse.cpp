/*
 * Reads the announced body length from the header fields and formats a short status line that
 * leaves out the query and fragment.
 */
#include "platform/net/HTTPURLResponse.h"

#include "platform/net/HTTPContentCoding.h"

#include <charconv>

std::int64_t HTTPURLResponse::expectedContentLength() const {
    if (hasContentCoding(headerFields_)) return unknownLength;
    const auto text = headerFields_.valueForName("Content-Length");
    if (!text) return unknownLength;
    std::int64_t length = 0;
    // The whole value must be digits: "12abc" stops early and "" fails, and "-5" parses but is
    // refused below, all giving unknownLength.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), length);
    if (error != std::errc() || end != text->data() + text->size() || length < 0) return unknownLength;
    return length;
}

std::string HTTPURLResponse::description() const {
    const std::string address = url_.absoluteString();
    return "HTTP " + std::to_string(statusCode_) + " " + address.substr(0, address.find_first_of("?#"));
}
