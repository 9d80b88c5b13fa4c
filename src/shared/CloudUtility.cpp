/*
 * Static helpers for the older cloud browsers: colours from hex text, size and date texts,
 * folder-name checks, folder creation and sizing, one-time defaults and navigation labels. They
 * share no state; connectedToNetwork builds a fresh CheckConnection on each call.
 */
#include "shared/CloudUtility.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/foundation/UTF8.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIDevice.h"
#include "shared/CheckConnection.h"
#include "shared/CloudIcons.h"
#include "shared/DocumentsLayout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {
// The leading hexadecimal digits of a pair; 0 when there are none (a sign or blank is not a digit).
float hexPair(const std::string& hex, std::size_t position) {
    // At most two characters are read, and a short string just yields fewer digits: "5" at
    // position 0 gives 5, and a position past the end gives 0.
    unsigned value = 0;
    for (std::size_t index = position; index < std::min(position + 2, hex.size()); ++index) {
        const auto symbol = static_cast<unsigned char>(hex[index]);
        if (!std::isxdigit(symbol)) break;
        value = value * 16 +
                static_cast<unsigned>(std::isdigit(symbol) ? symbol - '0' : std::tolower(symbol) - 'a' + 10);
    }
    return static_cast<float>(value) / 255.0f;
}
} // namespace

UIColor CloudUtility::getColor(const std::string& hex) {
    // Alpha is always 1. The pairs start at 0, 2 and 4, so "ff8000" gives red 1, green 128/255
    // (about 0.5) and blue 0.
    return UIColor::colorWithRed(hexPair(hex, 0), hexPair(hex, 2), hexPair(hex, 4), 1);
}

void CloudUtility::showAlrtWithTitle(const std::string& title, const std::string& message) {
    auto alert = std::make_shared<UIAlertView>(title, message, std::weak_ptr<UIAlertViewDelegate>(), "Ok",
                                               std::vector<std::string>{});
    alert->show();
}

bool CloudUtility::connectedToNetwork() {
    CheckConnection check;
    check.start();
    return check.checkIntenetRechable();
}

std::shared_ptr<UIImage> CloudUtility::getTheImage(const std::string& extension) {
    return UIImage::imageNamed(cloudIconNameForExtension(extension));
}

std::string CloudUtility::fileSize(double bytes) {
    static const std::array<const char*, 9> units = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    double value = bytes;
    std::size_t unit = 0;
    // Only a value strictly above 1024 moves up a unit, so 1024 stays "1024.00 bytes" while 1536
    // becomes "1.50 KB". YB is the last unit, however large the size.
    while (value > 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%4.2f %s", value, units[unit]);
    return text;
}

std::string CloudUtility::OneDrivefileSize(double bytes) {
    // This divides by a binary megabyte: 524288 bytes is 0.5 MB, which is below 1, so the text is
    // "512 KB". 1572864 bytes gives "1.5 MB".
    const double megabytes = bytes / 1048576.0;
    char text[64];
    if (megabytes >= 1)
        std::snprintf(text, sizeof text, "%0.1f MB", megabytes);
    else
        std::snprintf(text, sizeof text, "%0.0f KB", megabytes * 1024);
    return text;
}

bool CloudUtility::checkFolderName(const std::string& name) {
    // Characters, not bytes: "Встреча 2024" is 12 characters in 23 bytes. The refused characters are
    // ASCII, and an ASCII byte is never part of a longer character in UTF-8.
    static constexpr std::string_view refused = "/<>*?:\"|.#";
    if (!isValidUTF8(name)) return false;
    // Only lead bytes are counted. Continuation bytes have the top bits 10, so each character adds
    // exactly one, and this holds because invalid UTF-8 was refused above.
    const auto characters = std::count_if(name.begin(), name.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xc0) != 0x80;
    });
    // An empty name and a 17-character name both fail, and so does any name containing a dot
    // anywhere in it.
    return characters >= 1 && characters <= 16 && name.find_first_of(refused) == std::string::npos;
}

std::string CloudUtility::documentDirectory() {
    return documentsPath();
}

std::string CloudUtility::createDirectoryWithFolderName(const std::string& name) {
    // The name is the user's; it must not lead out of the documents folder.
    auto path = safeJoin(documentDirectory(), name);
    if (!path) return "";
    // Intermediate folders are created too. On failure the error is logged and "" is returned.
    if (auto made = NSFileManager::defaultManager().createDirectoryAtPath(*path, true); !made) {
        consoleLog(made.error().localizedDescription);
        return "";
    }
    return *path;
}

void CloudUtility::setTheuserDefaultsValue() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    // The writes run only while the flag is unset, so NoteCount is seeded to 1 just on the first
    // call that finds the flag missing.
    if (defaults.boolForKey("HasLaunchedOnce")) return;
    defaults.setInteger(1, "NoteCount");
    defaults.setBool(true, "HasLaunchedOnce");
    defaults.synchronize();
}

void CloudUtility::setTheUpdatedUsersValue() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    // This uses the same one-time pattern under its own flag: the five values are written once and
    // never again while the flag stays set.
    if (defaults.boolForKey("NewUpadate3.2")) return;
    defaults.setBool(false, "Repeat");
    defaults.setBool(false, "shuffle");
    defaults.setBool(true, "NewUpadate3.2");
    defaults.setString("3 Seconds", "slideshowTime");
    defaults.setString("rippleEffect", "Transition");
    defaults.synchronize();
}

float CloudUtility::folderSize(const std::string& folderPath) {
    float total = 0;
    std::error_code error;
    // An error opening or advancing the walk ends it and returns what was summed so far, so a
    // missing folder gives 0.
    for (std::filesystem::recursive_directory_iterator entry(folderPath, error), end; !error && entry != end;
         entry.increment(error)) {
        auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(entry->path().string());
        // Entries whose attributes cannot be read, or carry no size, add nothing. Folders add
        // whatever size they report.
        if (attributes && attributes->size) total += static_cast<float>(*attributes->size);
    }
    return total;
}

void CloudUtility::formatTheFileNameLabel(UILabel& label) {
    label.backgroundColor = UIColor::clearColor();
    label.numberOfLines = 1;
    label.adjustsFontSizeToFitWidth = true;
    label.textColor = getColor("555555");
    label.font = UIFont::fontWithName("HelveticaNeue", 18);
}

std::string CloudUtility::stringForDate(Date date, const std::string& format) {
    NSDateFormatter formatter;
    formatter.dateFormat = format;
    std::string text = formatter.stringFromDate(date);
    // Every byte goes through tolower, so names the format spells out, such as month names and
    // AM/PM markers, come out lower-case.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char symbol) { return static_cast<char>(std::tolower(symbol)); });
    return text;
}

float CloudUtility::getOsVersion() {
    // Reads the leading number of the version text: "8.1.2" gives 8.1, and text that does not
    // start with a number gives 0.
    return std::strtof(UIDevice::currentDevice().systemVersion().c_str(), nullptr);
}

std::shared_ptr<UILabel> CloudUtility::createNavigationTitleLabel(const std::string& text) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 30));
    label->textColor = UIColor::whiteColor();
    // Only a system reporting 7 or lower has the clear background set. Later systems keep the
    // label's default.
    if (getOsVersion() <= 7) label->backgroundColor = UIColor::clearColor();
    label->font = UIFont::fontWithName("HelveticaNeue", 20);
    label->text = text;
    label->textAlignment = NSTextAlignment::center;
    label->adjustsFontSizeToFitWidth = true;
    label->numberOfLines = 0;
    return label;
}
