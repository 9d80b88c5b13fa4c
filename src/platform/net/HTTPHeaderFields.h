#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The header fields of a request or a response: names compare without regard to case, and the fields keep
// the order in which they were first given. Value type.
class HTTPHeaderFields {
  public:
    using Field = std::pair<std::string, std::string>;

    HTTPHeaderFields() = default;
    explicit HTTPHeaderFields(std::vector<Field> fields) : fields_(std::move(fields)) {}

    // Replaces every field of that name with one field holding the value.
    void setValue(const std::string& value, const std::string& name);
    // Appends to the field of that name, joined with ",", or adds it.
    void addValue(const std::string& value, const std::string& name);
    // The value of that name; several fields of one name read as their values joined with ", ".
    std::optional<std::string> valueForName(std::string_view name) const;

    const std::vector<Field>& fields() const { return fields_; }
    bool operator==(const HTTPHeaderFields& other) const = default;

  private:
    std::vector<Field> fields_;
};

bool headerNamesEqual(std::string_view left, std::string_view right);
// RFC 9110 token: what a method and a header field name are made of.
bool isHTTPToken(std::string_view text);
// A value a header field may carry: no CR, LF, NUL or other control character (HTAB aside), so it can never
// end its line or start another.
bool isSafeHeaderFieldValue(std::string_view text);
