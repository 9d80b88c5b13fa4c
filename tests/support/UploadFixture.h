#pragma once

#include <cstddef>
#include <string>

// The bytes of a long recording for upload tests: pseudo-random (the same each run), so a range sent twice,
// left out or out of order never reads back as the file.
std::string uploadFixtureBytes(std::size_t count);

// Writes uploadFixtureBytes(count) to the path and returns them.
std::string writeUploadFixture(const std::string& path, std::size_t count);
