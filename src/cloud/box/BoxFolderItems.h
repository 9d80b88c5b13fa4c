#pragma once

#include "cloud/box/BoxEntry.h"

#include <cstdint>
#include <vector>

// One page of a folder's items, as the service lists it. Value type.
class BoxFolderItems {
  public:
    // From a response body; an Error that names the member when any part of it, one entry included, is
    // missing or of another type: there is no partial page.
    static Result<BoxFolderItems> decode(const Data& body);

    // In the service's order.
    const std::vector<BoxEntry>& entries() const { return entries_; }
    std::vector<BoxEntry>& entries() { return entries_; }
    std::int64_t limit() const { return limit_; }
    std::int64_t offset() const { return offset_; }
    std::int64_t total_count() const { return totalCount_; }

  private:
    BoxFolderItems() = default;

    std::vector<BoxEntry> entries_;
    std::int64_t limit_ = 0;
    std::int64_t offset_ = 0;
    std::int64_t totalCount_ = 0;
};
