#pragma once

#include "platform/kits/ListingLimit.h"

#include <memory>
#include <set>
#include <string>

// One page of a folder's children to ask for: the first page (made by ODClient::childrenRequest) or the
// page a previous answer linked to. The pages of one listing share the set of addresses already asked
// for, so a next link that points back is not followed again, and the listing's count against the
// listing cap. Value type.
struct ODChildrenRequest {
    std::string address;
    std::shared_ptr<std::set<std::string>> listingAddresses = std::make_shared<std::set<std::string>>();
    std::shared_ptr<ListingCount> listing = std::make_shared<ListingCount>();
};
