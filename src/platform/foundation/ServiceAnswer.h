#pragma once

#include <string>

// Helpers the cloud kits share for reading a service's answer.

// The start of a failed answer's body, kept in a file by a download: read for the service's error text only,
// so at most 64 KB. The file is removed, so a failed download leaves nothing behind once its completion runs.
std::string takeErrorBodyOfFile(const std::string& path);
