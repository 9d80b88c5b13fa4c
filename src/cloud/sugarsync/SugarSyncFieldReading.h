#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the models read a field from a folded answer ("element" is a key of SSXMLFoldedDictionary).
// Numbers are read the same whatever the machine's locale: the service writes them as plain decimals.

// The element's text; none when absent.
std::optional<std::string> textField(const SSXMLFoldedDictionary& folded, const std::string& element);
// The element's text as a service URL (serverURLFromText); none when absent or not such a URL.
std::optional<URL> urlField(const SSXMLFoldedDictionary& folded, const std::string& element);
// The element's text as a decimal number (int64FromDecimalText); 0 when absent or not a number.
std::int64_t int64Field(const SSXMLFoldedDictionary& folded, const std::string& element);
// The same, taken as a 32-bit number (held at the type's limits).
std::int32_t int32Field(const SSXMLFoldedDictionary& folded, const std::string& element);
// True exactly when the element's text is "true".
bool booleanField(const SSXMLFoldedDictionary& folded, const std::string& element);
// True exactly when the attribute of that element ("" for the node's own) is "true".
bool booleanAttribute(const SSXMLFoldedDictionary& folded, const std::string& element,
                      const std::string& attribute);

// An optional sign, digits, and optionally "." with more digits, which are cut off ("12.9" is 12, "-3" is
// -3, ".5" is 0). Any other text is 0; a number beyond the 64-bit range is held at its limit.
std::int64_t int64FromDecimalText(std::string_view text);
