#include "support/LandingNameTable.h"

const std::vector<LandingName>& landingNameTable() {
    // "/" is a letter of the name there and lands as U+FF0F "／"; nothing lands hidden or outside.
    static const std::vector<LandingName> table{
        {"a/b.mp3", "a\xEF\xBC\x8F"
                    "b.mp3"},
        {"../x.mp3", "\xEF\xBC\x8F"
                     "x.mp3"},
        {"..", std::nullopt},
        {".hidden.mp3", "hidden.mp3"},
    };
    return table;
}
