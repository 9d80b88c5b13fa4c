#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Reading UTF-8 as the standard defines it: no overlong forms, no surrogates, nothing above U+10FFFF.
// Names and texts from servers and files are checked with it before they are shown or stored.

// True when the bytes are well-formed UTF-8.
bool isValidUTF8(std::string_view bytes);

// Decodes the sequence at bytes[index] and moves index past it; nothing (index unchanged) when the
// sequence is malformed. index must be inside bytes.
std::optional<char32_t> nextUTF8CodePoint(std::string_view bytes, std::size_t& index);
