#pragma once

#include <optional>
#include <string>
#include <string_view>

// The two text encodings FTP servers send names in: UTF-8, and Mac OS Roman for older servers (a byte
// per character, all 256 values defined, so any bytes read as some text). Telling UTF-8 is isValidUTF8
// (platform/foundation/UTF8.h).

// The encodings a name may be read in.
enum class NSStringEncoding { utf8, macOSRoman };
inline constexpr NSStringEncoding NSUTF8StringEncoding = NSStringEncoding::utf8;
inline constexpr NSStringEncoding NSMacOSRomanStringEncoding = NSStringEncoding::macOSRoman;

// The UTF-8 text of Mac OS Roman bytes.
std::string macOSRomanToUTF8(std::string_view bytes);

// The Mac OS Roman bytes of a UTF-8 text; nothing when the text is not UTF-8 or holds a character that
// Mac OS Roman cannot write.
std::optional<std::string> utf8ToMacOSRoman(std::string_view text);

// Names as a listing sends them: valid UTF-8 stays as it is, anything else is read as Mac OS Roman.
std::string textFromServerBytes(std::string_view bytes);
