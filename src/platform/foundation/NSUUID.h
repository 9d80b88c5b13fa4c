#pragma once

#include <array>
#include <cstdint>
#include <string>

// A random (version 4) universally unique identifier. Value type.
class NSUUID {
  public:
    // Sixteen fresh bytes from OpenSSL's generator.
    NSUUID();

    // The standard text form: 36 characters, upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12
    // joined by hyphens.
    std::string UUIDString() const;

  private:
    std::array<std::uint8_t, 16> bytes_{};
};
