#pragma once

#include <compare>

// A row (or item) in a section of a table or collection view.
struct IndexPath {
    int row = 0;
    int section = 0;

    static IndexPath indexPathForRow(int row, int section) { return IndexPath{row, section}; }
    static IndexPath indexPathForItem(int item, int section) { return IndexPath{item, section}; }
    int item() const { return row; }

    bool operator==(const IndexPath&) const = default;
    auto operator<=>(const IndexPath& other) const {
        if (auto bySection = section <=> other.section; bySection != 0) return bySection;
        return row <=> other.row;
    }
};
