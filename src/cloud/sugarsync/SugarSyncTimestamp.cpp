#include "cloud/sugarsync/SugarSyncTimestamp.h"

#include <chrono>

namespace {

class TimestampReader {
  public:
    explicit TimestampReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }

    bool literal(std::string_view expected) {
        if (text_.substr(position_, expected.size()) != expected) return false;
        position_ += expected.size();
        return true;
    }

    // Exactly count digits.
    std::optional<int> number(int count) {
        int value = 0;
        for (int digit = 0; digit < count; ++digit) {
            if (atEnd() || text_[position_] < '0' || text_[position_] > '9') return std::nullopt;
            value = value * 10 + (text_[position_++] - '0');
        }
        return value;
    }

    // One to nine digits, as nanoseconds.
    std::optional<long> fraction() {
        long nanoseconds = 0;
        int digits = 0;
        while (!atEnd() && text_[position_] >= '0' && text_[position_] <= '9') {
            if (++digits > 9) return std::nullopt;
            nanoseconds = nanoseconds * 10 + (text_[position_++] - '0');
        }
        if (digits == 0) return std::nullopt;
        for (; digits < 9; ++digits)
            nanoseconds *= 10;
        return nanoseconds;
    }

    // Seconds east of UTC.
    std::optional<int> offset() {
        if (literal("Z")) return 0;
        literal("GMT");
        int sign = 0;
        if (literal("+"))
            sign = 1;
        else if (literal("-"))
            sign = -1;
        else
            return std::nullopt;
        const auto hours = number(2);
        literal(":");
        const auto minutes = number(2);
        if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
        return sign * (*hours * 3600 + *minutes * 60);
    }

  private:
    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace

std::optional<Date> dateFromSugarSyncTimestamp(std::string_view text) {
    using namespace std::chrono;
    TimestampReader reader(text);
    const auto year = reader.number(4);
    if (!year || !reader.literal("-")) return std::nullopt;
    const auto month = reader.number(2);
    if (!month || !reader.literal("-")) return std::nullopt;
    const auto day = reader.number(2);
    if (!day || !reader.literal("T")) return std::nullopt;
    const auto hour = reader.number(2);
    if (!hour || !reader.literal(":")) return std::nullopt;
    const auto minute = reader.number(2);
    if (!minute || !reader.literal(":")) return std::nullopt;
    const auto second = reader.number(2);
    if (!second || !reader.literal(".")) return std::nullopt;
    const auto fraction = reader.fraction();
    const auto offset = reader.offset();
    if (!fraction || !offset || !reader.atEnd()) return std::nullopt;

    const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                              std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    const sys_seconds utc =
        sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second) - seconds(*offset);
    return dateFromSecondsSince1970(utc.time_since_epoch().count(), nanoseconds(*fraction));
}
