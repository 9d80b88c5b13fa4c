#pragma once

#include <string>

// Helpers the cloud kits share for reading a service's answer.

// A 2xx status.
bool isSuccessStatus(int statusCode);

// The start of a failed answer's body, kept in a file by a download: read for the service's error text only,
// so at most 64 KB.
std::string errorBodyOfFile(const std::string& path);
