#include "platform/kits/drive/DriveFile.h"

#include <charconv>
#include <ctime>

namespace {

bool readDigits(const std::string& text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    const auto end = text.data() + at + count;
    const auto [stop, error] = std::from_chars(text.data() + at, end, value);
    return error == std::errc() && stop == end;
}

std::optional<std::int64_t> decimalCount(const std::string& text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

} // namespace

bool readRFC3339(const std::string& text, std::optional<Date>& date) {
    int year, month, day, hour, minute, second;
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') ||
        text[13] != ':' || text[16] != ':')
        return false;
    if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) || !readDigits(text, 8, 2, day) ||
        !readDigits(text, 11, 2, hour) || !readDigits(text, 14, 2, minute) ||
        !readDigits(text, 17, 2, second))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    std::size_t at = 19;
    std::chrono::nanoseconds fraction{0};
    if (text[at] == '.') {
        std::int64_t scale = 100'000'000;
        std::int64_t nanoseconds = 0;
        ++at;
        const std::size_t first = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            nanoseconds += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first) return false;
        fraction = std::chrono::nanoseconds(nanoseconds);
    }
    int offsetSeconds = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z') && at + 1 == text.size()) {
        offsetSeconds = 0;
    } else if (at + 6 == text.size() && (text[at] == '+' || text[at] == '-') && text[at + 3] == ':') {
        int offsetHours, offsetMinutes;
        if (!readDigits(text, at + 1, 2, offsetHours) || !readDigits(text, at + 4, 2, offsetMinutes) ||
            offsetHours > 23 || offsetMinutes > 59)
            return false;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (text[at] == '-' ? -1 : 1);
    } else {
        return false;
    }
    const std::chrono::year_month_day calendarDay{std::chrono::year(year),
                                                  std::chrono::month(static_cast<unsigned>(month)),
                                                  std::chrono::day(static_cast<unsigned>(day))};
    if (!calendarDay.ok()) return false;
    const auto seconds = std::chrono::sys_days(calendarDay).time_since_epoch() + std::chrono::hours(hour) +
                         std::chrono::minutes(minute) + std::chrono::seconds(second) -
                         std::chrono::seconds(offsetSeconds);
    date =
        dateFromSecondsSince1970(std::chrono::duration_cast<std::chrono::seconds>(seconds).count(), fraction);
    return true;
}

std::optional<Date> dateFromRFC3339(const std::string& text) {
    std::optional<Date> date;
    return readRFC3339(text, date) ? date : std::nullopt;
}

std::optional<DriveFile> DriveFile::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    DriveFile file;
    bool readable = true;
    const auto text = [&](const char* name, std::optional<std::string>& field) {
        const auto value = json.find(name);
        if (value == json.end() || value->is_null()) return;
        if (!value->is_string())
            readable = false;
        else
            field = value->get<std::string>();
    };
    text("id", file.identifier);
    text("name", file.name);
    text("originalFilename", file.originalFilename);
    text("mimeType", file.mimeType);
    std::optional<std::string> size, created, modified;
    text("size", size);
    text("createdTime", created);
    text("modifiedTime", modified);
    if (size && !(file.size = decimalCount(*size))) readable = false;
    if (created && !readRFC3339(*created, file.createdTime)) readable = false;
    if (modified && !readRFC3339(*modified, file.modifiedTime)) readable = false;
    if (const auto parents = json.find("parents"); parents != json.end() && !parents->is_null()) {
        if (!parents->is_array()) return std::nullopt;
        file.parents.emplace();
        for (const auto& parent : *parents) {
            if (!parent.is_string()) return std::nullopt;
            file.parents->push_back(parent.get<std::string>());
        }
    }
    if (const auto trashed = json.find("trashed"); trashed != json.end() && !trashed->is_null()) {
        if (!trashed->is_boolean()) return std::nullopt;
        file.trashed = trashed->get<bool>();
    }
    if (!readable) return std::nullopt;
    return file;
}

nlohmann::json DriveFile::metadataJSON() const {
    nlohmann::json metadata = nlohmann::json::object();
    if (name) metadata["name"] = *name;
    if (mimeType) metadata["mimeType"] = *mimeType;
    if (originalFilename) metadata["originalFilename"] = *originalFilename;
    if (parents) metadata["parents"] = *parents;
    return metadata;
}
