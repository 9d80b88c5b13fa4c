#pragma once

#include <string>

// "scheme://host[:port]" of an absolute address, scheme and host in lower case; "" for an address without
// a scheme and a host. Credentials go only where an origin allows them.
std::string webOrigin(const std::string& address);
