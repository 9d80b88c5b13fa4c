#include "cloud/box/BoxRecordReader.h"

#include "platform/foundation/JSONReader.h"

#include <cmath>
#include <limits>

namespace {

Error typeMismatch(const std::string& place, const char* expected) {
    return Error{place + " is not " + expected};
}

} // namespace

Result<nlohmann::json> BoxRecordReader::parseDocument(const Data& body) {
    auto document = readJSON(stringFromData(body));
    // The parser's own message quotes the text it read; the record's errors never quote a body.
    if (!document) return Error{"the body is not valid JSON"};
    return std::move(*document);
}

BoxRecordReader::BoxRecordReader(const nlohmann::json& object, std::string place)
    : object_(&object), place_(std::move(place)) {}

Result<BoxRecordReader> BoxRecordReader::forObject(const nlohmann::json& value, std::string place) {
    if (!value.is_object()) return typeMismatch(place.empty() ? "the document" : place, "an object");
    return BoxRecordReader(value, std::move(place));
}

std::string BoxRecordReader::placeOf(const std::string& member) const {
    return place_.empty() ? member : place_ + "." + member;
}

const nlohmann::json* BoxRecordReader::optionalValue(const std::string& member) const {
    const auto found = object_->find(member);
    if (found == object_->end() || found->is_null()) return nullptr;
    return &*found;
}

Result<const nlohmann::json*> BoxRecordReader::requiredValue(const std::string& member) const {
    const nlohmann::json* value = optionalValue(member);
    if (!value) return Error{placeOf(member) + " is missing"};
    return value;
}

Result<std::string> BoxRecordReader::requiredString(const std::string& member) const {
    auto value = requiredValue(member);
    if (!value) return value.error();
    if (!(*value)->is_string()) return typeMismatch(placeOf(member), "a string");
    return (*value)->get<std::string>();
}

Result<std::optional<std::string>> BoxRecordReader::optionalString(const std::string& member) const {
    const nlohmann::json* value = optionalValue(member);
    if (!value) return std::optional<std::string>();
    if (!value->is_string()) return typeMismatch(placeOf(member), "a string");
    return std::optional<std::string>(value->get<std::string>());
}

Result<std::int64_t> BoxRecordReader::requiredInteger(const std::string& member) const {
    auto value = requiredValue(member);
    if (!value) return value.error();
    const nlohmann::json& number = **value;
    if (number.is_number_integer() && !number.is_number_unsigned()) return number.get<std::int64_t>();
    if (number.is_number_unsigned() &&
        number.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(number.get<std::uint64_t>());
    if (number.is_number_float()) {
        const double whole = number.get<double>();
        // 2^63 is the first double past the signed 64-bit range.
        if (std::trunc(whole) == whole && whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)
            return static_cast<std::int64_t>(whole);
    }
    return typeMismatch(placeOf(member), "a whole number that fits 64 bits");
}

Result<std::optional<float>> BoxRecordReader::optionalFloat(const std::string& member) const {
    const nlohmann::json* value = optionalValue(member);
    if (!value) return std::optional<float>();
    if (!value->is_number()) return typeMismatch(placeOf(member), "a number");
    const double number = value->get<double>();
    if (std::fabs(number) > std::numeric_limits<float>::max())
        return typeMismatch(placeOf(member), "a number a 32-bit floating-point value holds");
    return std::optional<float>(static_cast<float>(number));
}

std::optional<std::uint64_t> BoxRecordReader::optionalExactCount(const std::string& member) const {
    const nlohmann::json* value = optionalValue(member);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto count = value->get<std::uint64_t>();
        if (count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return count;
        return std::nullopt;
    }
    if (value->is_number_integer()) {
        const auto count = value->get<std::int64_t>();
        if (count >= 0) return static_cast<std::uint64_t>(count);
        return std::nullopt;
    }
    if (value->is_number_float()) {
        // Below 2^53 a double holds every whole number exactly; 2^53 itself may be 2^53 + 1 rounded.
        const double whole = value->get<double>();
        if (std::trunc(whole) == whole && whole >= 0 && whole < 9007199254740992.0)
            return static_cast<std::uint64_t>(whole);
    }
    return std::nullopt;
}
