#pragma once

#include "platform/foundation/URL.h"

#include <string>

// The address of a file, folder or workspace of the service: serviceAddress (the API host, a setting,
// "https://api.sugarsync.com" by default), then the kind ("file", "folder", "workspace"), then the dsid as
// one path component: every "/" becomes ":", every other byte outside A-Z a-z 0-9 - . _ ~ : is
// percent-escaped, and a dsid of "." or ".." is escaped whole, so a dsid can never reach another path.
URL resourceURLForDsid(const URL& serviceAddress, const std::string& kind, const std::string& dsid);
