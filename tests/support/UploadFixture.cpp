/*
 * Produces the upload tests' pseudo-random bytes from a fixed-seed generator, so every call with
 * one count yields equal strings, and writes them to a file on request.
 */
#include "support/UploadFixture.h"

#include "support/TemporaryFolder.h"

#include <random>

std::string uploadFixtureBytes(std::size_t count) {
    std::minstd_rand generator(2718);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

std::string writeUploadFixture(const std::string& path, std::size_t count) {
    std::string bytes = uploadFixtureBytes(count);
    writeTextFile(path, bytes);
    return bytes;
}
