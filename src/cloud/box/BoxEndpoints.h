#pragma once

#include <string>

// Where Box requests go: the base addresses of the service configuration (BOX_AUTHORIZATION_BASE_URL,
// BOX_API_BASE_URL, BOX_UPLOAD_BASE_URL), read at each request, followed by the path given.
std::string boxAuthorizationAddress(const std::string& path);
std::string boxAPIAddress(const std::string& path);
std::string boxUploadAddress(const std::string& path);

// Whether the text is an item id as the service issues them, one or more ASCII digits. Only such ids are
// put into a request's path; any other text could change what the request addresses.
bool isBoxItemID(const std::string& id);
