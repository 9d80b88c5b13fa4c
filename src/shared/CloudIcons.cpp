/*
 * Maps file extensions to icon image names through two ordered rule tables. The extension is
 * lower-cased first, and a fixed fallback name is used when no row lists it.
 */
#include "shared/CloudIcons.h"

#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/URL.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <string_view>

namespace {
struct CloudIconRule {
    std::initializer_list<std::string_view> extensions;
    const char* imageName;
};

// Rows are scanned in order and the first row that lists the extension wins. Extensions are
// compared whole, so "docx" never matches the "doc" entry by prefix.
const std::array<CloudIconRule, 6> cloudRules = {{
    {{"doc", "docx", "xl", "pptx", "rtf", "txt", "html", "iwork"}, "cloud_doc"},
    {{"pdf"}, "cloud_pdf"},
    {{"rar", "cbr", "zip", "archive"}, "cloud_zip"},
    {{"m4a", "caf", "mp3", "wav"}, "cloud_sound"},
    {{"jpeg", "jpg", "png"}, "cloud_img"},
    {{"mov"}, "cloud_vid"},
}};

const std::array<CloudIconRule, 6> documentRules = {{
    {{"doc", "docx", "xl", "pptx", "rtf", "txt", "html", "iwork", "xls"}, "text"},
    {{"pdf"}, "pdf"},
    {{"rar", "cbr", "zip"}, "zip"},
    {{"m4a", "caf", "wav", "mp3"}, "mp3"},
    {{"jpeg", "jpg", "png", "bmp", "gif", "raw", "tiff"}, "img"},
    {{"mov"}, "video"},
}};

// This is a linear search that returns otherwise when no row matches, so "mp4" gives the fallback
// in both tables.
template <std::size_t Count>
const char* firstMatch(const std::array<CloudIconRule, Count>& rules, const std::string& extension,
                       const char* otherwise) {
    for (const auto& rule : rules) {
        if (std::find(rule.extensions.begin(), rule.extensions.end(), extension) != rule.extensions.end())
            return rule.imageName;
    }
    return otherwise;
}
} // namespace

std::string cloudIconNameForExtension(const std::string& extension) {
    return firstMatch(cloudRules, asciiLowercased(extension), "cloud_other");
}

std::string documentIconNameForFile(const std::string& fileName) {
    // Only the last extension counts: "song.MP3" becomes "mp3" and gives "mp3", while a name
    // without a dot has an empty extension and gives "other".
    return firstMatch(documentRules, asciiLowercased(pathExtension(fileName)), "other");
}
