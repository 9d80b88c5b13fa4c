#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Reads the members of one JSON object into a Box record, strictly: a member is matched by its exact name,
// a required one must be present, not null and of its JSON type, an optional one may be missing or null
// but not of another type. Each failure names the member's place in the document ("entries[2].name").
class BoxRecordReader {
  public:
    // The document of a response body; an Error when it is not JSON.
    static Result<nlohmann::json> parseDocument(const Data& body);

    // object must outlive the reader; place is "" for the document itself.
    BoxRecordReader(const nlohmann::json& object, std::string place);
    // A reader of the object; an Error when the value is not an object.
    static Result<BoxRecordReader> forObject(const nlohmann::json& value, std::string place);

    Result<std::string> requiredString(const std::string& member) const;
    Result<std::optional<std::string>> optionalString(const std::string& member) const;
    // A whole number that fits 64 bits ("limit": 100, or 100.0).
    Result<std::int64_t> requiredInteger(const std::string& member) const;
    // The nearest 32-bit floating-point value of a number.
    Result<std::optional<float>> optionalFloat(const std::string& member) const;
    // The number as an exact count: none when the member is missing or is not a whole number from 0 that
    // fits 64 bits and that its JSON text states exactly (a fraction, a sign or an inexact exponent form
    // states no count). Never an Error: the member's type is another reader's to check.
    std::optional<std::uint64_t> optionalExactCount(const std::string& member) const;
    // The member's value; an Error when it is missing or null.
    Result<const nlohmann::json*> requiredValue(const std::string& member) const;
    // The member's value; none when it is missing or null.
    const nlohmann::json* optionalValue(const std::string& member) const;

    // The place of a member of this object, for texts and nested readers.
    std::string placeOf(const std::string& member) const;

  private:
    const nlohmann::json* object_;
    std::string place_;
};
