// The item actions of the Google Drive browser: the file rows' menu, new folders, rename, delete, view.
#include "cloud/drive/GoogleDriveListingViewController.h"

#include "cloud/drive/GoogleDriveConfiguration.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/system/SFSafariViewController.h"
#include "platform/uikit/UIAction.h"
#include "platform/uikit/UIColor.h"
#include "shared/AlertExtensions.h"

#include <algorithm>

namespace {

std::string trimmed(const std::string& text) {
    const auto isBlank = [](unsigned char character) { return std::isspace(character) != 0; };
    auto begin = text.begin();
    auto end = text.end();
    while (begin != end && isBlank(*begin))
        ++begin;
    while (end != begin && isBlank(*(end - 1)))
        --end;
    return std::string(begin, end);
}

void showErrorAlert(const std::shared_ptr<UIViewController>& presenter, const std::string& message) {
    simpleAlertWithActionWithTitle(presenter, NSLocalizedString("Error"), message, "OK", std::nullopt,
                                   [](bool) {});
}

std::shared_ptr<UIImage> menuImage(const std::string& symbol, const UIColor& color) {
    return UIImage::systemImageNamed(symbol)->withTintColor(color, UIImageRenderingMode::alwaysOriginal);
}

} // namespace

std::shared_ptr<UIMenu> GoogleDriveListingViewController::makeOptionsMenu(const IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= arrFiles.size()) return nullptr;
    const DriveFile file = arrFiles[row];
    std::weak_ptr<GoogleDriveListingViewController> weak =
        std::static_pointer_cast<GoogleDriveListingViewController>(shared_from_this());
    const auto action = [&weak, &file](const std::string& title, const std::string& symbol,
                                       const UIColor& color,
                                       void (GoogleDriveListingViewController::*method)(const DriveFile&)) {
        return UIAction::actionWithTitle(NSLocalizedString(title), menuImage(symbol, color), "",
                                         [weak, file, method](UIAction&) {
                                             if (auto screen = weak.lock()) ((*screen).*method)(file);
                                         });
    };
    std::vector<std::shared_ptr<UIMenuElement>> children;
    children.push_back(
        action("View", "eye", UIColor::labelColor(), &GoogleDriveListingViewController::viewFile));
    if (!isUploadFiles)
        children.push_back(action("Download", "square.and.arrow.down", UIColor::labelColor(),
                                  &GoogleDriveListingViewController::downloadFile));
    children.push_back(action("Rename", "pencil", UIColor::labelColor(),
                              &GoogleDriveListingViewController::promptForRename));
    auto remove = action("Delete", "trash", UIColor::systemRedColor(),
                         &GoogleDriveListingViewController::confirmDelete);
    remove->attributes = UIMenuElementAttributesDestructive;
    children.push_back(remove);
    return UIMenu::menuWithTitle(NSLocalizedString("Options"), nullptr, "", UIMenuOptionsDisplayInline,
                                 std::move(children));
}

// -- new folder --

void GoogleDriveListingViewController::showCreateFolderAlert() {
    promptForFolderName();
}

void GoogleDriveListingViewController::promptForFolderName() {
    std::weak_ptr<GoogleDriveListingViewController> weak =
        std::static_pointer_cast<GoogleDriveListingViewController>(shared_from_this());
    showAlertWithTextFieldWithTitle(
        shared_from_this(), NSLocalizedString("Create Folder"), NSLocalizedString("Enter folder name"),
        NSLocalizedString("Folder name"), true, [weak](const std::string& text) {
            auto screen = weak.lock();
            if (!screen) return;
            const std::string name = trimmed(text);
            if (name.empty()) return showErrorAlert(screen, "Folder name cannot be empty");
            for (const auto& folder : screen->arrFolders) {
                if (lowercased(trimmed(folder.name.value_or(""))) == lowercased(name))
                    return showErrorAlert(screen, "A folder with this name already exists.");
            }
            screen->createFolder(name);
        });
}

void GoogleDriveListingViewController::createFolder(const std::string& name) {
    DriveFile folder;
    folder.name = name;
    folder.mimeType = DriveFile::folderMimeType;
    if (folderId) folder.parents = std::vector<std::string>{*folderId};
    std::weak_ptr<GoogleDriveListingViewController> weak =
        std::static_pointer_cast<GoogleDriveListingViewController>(shared_from_this());
    driveService->executeQuery(DriveQuery::filesCreate(folder, std::nullopt),
                               [weak, name](const std::shared_ptr<DriveServiceTicket>&,
                                            const DriveQueryResult&, const std::optional<Error>& error) {
                                   auto screen = weak.lock();
                                   if (!screen) return;
                                   if (error) {
                                       consoleLog("Create folder error: " + error->localizedDescription);
                                       return showErrorAlert(screen, "Failed to create folder. " +
                                                                         error->localizedDescription);
                                   }
                                   consoleLog("Folder created: " + name);
                                   screen->loadFiles();
                               });
}

// -- view --

void GoogleDriveListingViewController::viewFile(const DriveFile& file) {
    if (!file.identifier) return;
    const std::string address =
        googleDriveWebBaseURL() + "/file/d/" + percentEncoded(*file.identifier) + "/view";
    if (auto browser = SFSafariViewController::initWithURL(URL::URLWithString(address)))
        presentViewController(browser, true);
}

// -- rename --

void GoogleDriveListingViewController::promptForRename(const DriveFile& file) {
    std::weak_ptr<GoogleDriveListingViewController> weak =
        std::static_pointer_cast<GoogleDriveListingViewController>(shared_from_this());
    showAlertWithTextFieldWithTitle(
        shared_from_this(), NSLocalizedString("Rename File"), NSLocalizedString("Enter new name"),
        NSLocalizedString("File name"), true, [weak, file](const std::string& text) {
            auto screen = weak.lock();
            if (!screen) return;
            const std::string typed = trimmed(text);
            if (typed.empty()) return showErrorAlert(screen, "File name cannot be empty");
            const std::string extension = pathExtension(file.name.value_or(""));
            const std::string newName = extension.empty() ? typed : typed + "." + extension;
            for (const auto& other : screen->arrFiles) {
                if (other.identifier != file.identifier &&
                    lowercased(other.name.value_or("")) == lowercased(newName))
                    return showErrorAlert(screen, "A file with this name already exists.");
            }
            screen->renameFile(file, newName);
        });
}

void GoogleDriveListingViewController::renameFile(const DriveFile& file, const std::string& newName) {
    if (!file.identifier) return;
    DriveFile renamed;
    renamed.name = newName;
    std::weak_ptr<GoogleDriveListingViewController> weak =
        std::static_pointer_cast<GoogleDriveListingViewController>(shared_from_this());
    driveService->executeQuery(DriveQuery::filesUpdate(renamed, *file.identifier, std::nullopt),
                               [weak, newName](const std::shared_ptr<DriveServiceTicket>&,
                                               const DriveQueryResult&, const std::optional<Error>& error) {
                                   auto screen = weak.lock();
                                   if (!screen) return;
                                   if (error)
                                       return consoleLog("Rename error: " + error->localizedDescription);
                                   consoleLog("Renamed to: " + newName);
                                   screen->loadFiles();
                               });
}

// -- delete --

void GoogleDriveListingViewController::confirmDelete(const DriveFile& file) {
    std::weak_ptr<GoogleDriveListingViewController> weak =
        std::static_pointer_cast<GoogleDriveListingViewController>(shared_from_this());
    simpleAlertWithActionWithTitle(shared_from_this(), file.name.value_or(""),
                                   "Are you sure you want to delete this file?", "Delete",
                                   std::string("Cancel"), [weak, file](bool confirmed) {
                                       auto screen = weak.lock();
                                       if (confirmed && screen) screen->deleteFile(file);
                                   });
}

void GoogleDriveListingViewController::deleteFile(const DriveFile& file) {
    if (!file.identifier) return;
    const std::string identifier = *file.identifier;
    auto screen = std::static_pointer_cast<GoogleDriveListingViewController>(shared_from_this());
    driveService->executeQuery(
        DriveQuery::filesDelete(identifier),
        [screen, identifier](const std::shared_ptr<DriveServiceTicket>&, const DriveQueryResult&,
                             const std::optional<Error>& error) {
            if (error) return consoleLog("Delete error: " + error->localizedDescription);
            const bool listed =
                std::any_of(screen->arrFiles.begin(), screen->arrFiles.end(),
                            [&identifier](const DriveFile& file) { return file.identifier == identifier; });
            if (listed) DispatchQueue::main().async([screen] { screen->loadFiles(); });
        });
}
