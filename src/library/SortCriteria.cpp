#include "library/SortCriteria.h"

std::optional<SortCriteria> sortCriteriaFromRawValue(std::string_view rawValue) {
    if (rawValue == "date") return SortCriteria::date;
    if (rawValue == "name") return SortCriteria::name;
    if (rawValue == "size") return SortCriteria::size;
    return std::nullopt;
}

std::string rawValue(SortCriteria criteria) {
    switch (criteria) {
    case SortCriteria::date:
        return "date";
    case SortCriteria::name:
        return "name";
    case SortCriteria::size:
        return "size";
    }
    return "date";
}
