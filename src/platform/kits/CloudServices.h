#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The cloud services recordings travel to and from, written once. Every place that names the services
// reads this table: the cloud sheet (its buttons and tags), the home screen's dispatch by tag, the older
// list of services (its rows), the launcher of their browsers, the settings of Services.json (each key
// starts with its service's prefix) and the catalogue of test fakes. Header only, so the fakes, which link
// no layer of the application, read it too.

enum class CloudService { box, dropbox, googleDrive, oneDrive, sugarSync, webDAV, ftp };

struct CloudServiceRow {
    CloudService service;
    // The service's name, as the cloud sheet's button and the browsers' titles show it.
    std::string_view name;
    // The word of its accessibility identifiers ("cloud." + identifier on the sheet).
    std::string_view identifier;
    // The bundle image of its row in the older list.
    std::string_view icon;
    // The tag of its cloud-sheet button; none when the sheet has no button for it.
    std::optional<int> sheetTag;
    // Its row in the older list, and the row's text.
    int listRow;
    std::string_view listTitle;
    // The prefixes of its Services.json keys (unused slots empty); none at all for a server the user names.
    std::array<std::string_view, 2> settingPrefixes;
    // The flag of its fake in cloud-fakes (--box); empty when tests use a real server instead.
    std::string_view fakeName;
};

// clang-format off
inline constexpr std::array<CloudServiceRow, 7> cloudServices{{
    // service                 name            identifier     icon           tag           row  list title       Services.json keys           fake
    {CloudService::box,         "Box",          "box",         "Box",         0,            3,   "Box.Net",       {"BOX_", ""},                "box"},
    {CloudService::dropbox,     "Dropbox",      "dropbox",     "Dropbox",     1,            0,   "Dropbox",       {"DROPBOX_", ""},            "dropbox"},
    {CloudService::googleDrive, "Google Drive", "googleDrive", "GoogleDrive", 2,            4,   "Google Drive",  {"GOOGLE_", ""},             "google"},
    {CloudService::oneDrive,    "OneDrive",     "oneDrive",    "OneDrive",    7,            2,   "OneDrive",      {"ONEDRIVE_", "MICROSOFT_"}, "onedrive"},
    {CloudService::sugarSync,   "SugarSync",    "sugarSync",   "SugarSync",   6,            1,   "SugarSync",     {"SUGARSYNC_", ""},          "sugarsync"},
    {CloudService::webDAV,      "WebDAV",       "webDAV",      "WebDav",      std::nullopt, 6,   "WebDav Server", {"", ""},                    ""},
    {CloudService::ftp,         "FTP",          "ftp",         "FTP",         std::nullopt, 5,   "FTP Server",    {"", ""},                    ""},
}};
// clang-format on

// The cloud sheet's button that is no cloud service: the system's document picker ("Files").
inline constexpr int documentPickerSheetTag = 4;
inline constexpr std::string_view documentPickerSheetTitle = "Files";
inline constexpr std::string_view documentPickerIdentifier = "files";

constexpr const CloudServiceRow& cloudServiceRow(CloudService service) {
    for (const auto& row : cloudServices)
        if (row.service == service) return row;
    return cloudServices.front(); // unreachable: every service has its row
}

// The service of a cloud-sheet tag, of an older-list row; none when no service has it.
constexpr std::optional<CloudService> cloudServiceWithSheetTag(int tag) {
    for (const auto& row : cloudServices)
        if (row.sheetTag == tag) return row.service;
    return std::nullopt;
}

constexpr std::optional<CloudService> cloudServiceAtListRow(int listRow) {
    for (const auto& row : cloudServices)
        if (row.listRow == listRow) return row.service;
    return std::nullopt;
}

// Each service has one row, in the enum's order; tags and list rows are unique and the list rows count
// from 0 without a gap.
constexpr bool cloudServicesTableHolds() {
    for (std::size_t index = 0; index < cloudServices.size(); ++index) {
        const auto& row = cloudServices[index];
        if (static_cast<std::size_t>(row.service) != index) return false;
        if (row.listRow < 0 || row.listRow >= static_cast<int>(cloudServices.size())) return false;
        if (row.sheetTag == documentPickerSheetTag) return false;
        for (std::size_t other = index + 1; other < cloudServices.size(); ++other) {
            if (cloudServices[other].listRow == row.listRow) return false;
            if (row.sheetTag && cloudServices[other].sheetTag == row.sheetTag) return false;
        }
    }
    return true;
}
static_assert(cloudServicesTableHolds(), "one row per service, unique tags and list rows");
