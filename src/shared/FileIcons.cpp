/*
 * Maps a path's extension, lower-cased, to an icon image by scanning a fixed table of rules in
 * order. An extension that no rule lists gets "other".
 */
#include "shared/FileIcons.h"

#include "platform/foundation/URL.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <string_view>

namespace {
struct FileIconRule {
    std::initializer_list<std::string_view> extensions;
    const char* imageName;
};

// Rules are tried from top to bottom and the first match wins, so an extension listed twice takes
// the earlier rule's image.
const std::array<FileIconRule, 6> iconRules = {{
    {{"doc", "docx", "xl", "pptx", "rtf", "txt", "html", "iwork", "xls"}, "text"},
    {{"pdf"}, "pdf"},
    {{"rar", "cbr", "zip"}, "zip"},
    {{"m4a", "caf", "wav", "mp3", "mp4"}, "cell_icon"},
    {{"jpeg", "jpg", "png", "bmp", "gif", "raw", "tiff"}, "img"},
    {{"mov"}, "video"},
}};
} // namespace

std::shared_ptr<UIImage> iconNameForExtension(const std::string& filePath) {
    std::string extension = pathExtension(filePath);
    // Converting through unsigned char keeps std::tolower defined for bytes above 127, and "PDF"
    // then matches "pdf".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char symbol) { return static_cast<char>(std::tolower(symbol)); });
    for (const auto& rule : iconRules) {
        if (std::find(rule.extensions.begin(), rule.extensions.end(), extension) != rule.extensions.end())
            return UIImage::imageNamed(rule.imageName);
    }
    return UIImage::imageNamed("other");
}
