#pragma once

#include <string>
#include <string_view>

// Case-insensitive text as names of recordings need it, over the whole of Unicode (text that is not
// UTF-8 reads as replacement characters). Safe from any thread.

// Lower case by the root locale's rules: "Ü.MP3" becomes "ü.mp3".
std::string lowercased(std::string_view text);

// Lower case of the ASCII letters only, every other byte as it is: for protocol words such as schemes,
// header names and file extensions, which must not change with the locale.
std::string asciiLowercased(std::string_view text);

// Full case folding in composed form, for matching: "Straße" and "STRASSE" fold alike, and a name
// written with combining accents folds as one written with precomposed letters.
std::string caseFolded(std::string_view text);

// The order of names in the user's locale, case ignored, accents not (CaseInsensitiveCollator).
// Negative, zero or positive as a comes before, equals or comes after b.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);
