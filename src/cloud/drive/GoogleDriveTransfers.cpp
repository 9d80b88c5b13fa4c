// The transfers of the Google Drive browser: uploads that replace a namesake's content or create a file,
// and downloads into the local folder handed over.
#include "cloud/drive/GoogleDriveListingViewController.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIAlertAction.h"
#include "shared/DownloadFailureAlert.h"
#include "shared/LandDownload.h"
#include "shared/UploadFailureAlert.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

constexpr char uploadMimeType[] = "application/octet-stream";

// One upload run: how many files it has, how many have finished (read and changed on the main queue).
struct UploadRun {
    std::size_t total = 0;
    std::size_t finished = 0;
    // The files not uploaded: (name, reason), told once the popup is down.
    std::vector<std::pair<std::string, std::string>> failures;
};

std::uint64_t localSize(const std::string& path) {
    std::error_code problem;
    const auto size = std::filesystem::file_size(path, problem);
    return problem ? 0 : size;
}

} // namespace

void GoogleDriveListingViewController::uploadFiles() {
    uploadSelectedFiles();
}

void GoogleDriveListingViewController::uploadSelectedFiles() {
    if (arrFilesToUpload.empty()) return;
    auto screen = std::static_pointer_cast<GoogleDriveListingViewController>(shared_from_this());
    DispatchQueue::main().async(
        [screen] { screen->transferProgress.showProgressAlert(*screen, "Uploading...", "\n\n"); });
    auto run = std::make_shared<UploadRun>();
    run->total = arrFilesToUpload.size();
    const std::string parent = folderId.value_or("root");
    const UploadFinished finishUpload = [screen, run](const std::string& name, const Error* error) {
        if (error) run->failures.emplace_back(name, error->localizedDescription);
        if (++run->finished != run->total) return;
        DispatchQueue::main().async([screen, run] {
            screen->transferProgress.dismiss();
            screen->loadFiles();
            if (run->failures.empty()) return;
            const auto& [failedName, reason] = run->failures.front();
            const std::size_t others = run->failures.size() - 1;
            showUploadFailure(failedName, others == 0 ? reason
                                                      : reason + " (and " + std::to_string(others) +
                                                            " more not uploaded)");
        });
    };
    for (const auto& file : arrFilesToUpload) {
        const std::string path = file->url.path();
        const std::string name = lastPathComponent(path);
        const std::uint64_t size = localSize(path);
        DriveQuery duplicates = DriveQuery::filesList();
        duplicates.q = driveQueryLiteral(parent) + " in parents and name = " + driveQueryLiteral(name) +
                       " and trashed = false";
        driveService->executeQuery(
            duplicates, [screen, path, name, size, finishUpload](const std::shared_ptr<DriveServiceTicket>&,
                                                                 const DriveQueryResult& result,
                                                                 const std::optional<Error>& error) {
                screen->uploadOrReplaceFile(path, name, size, result, error, finishUpload);
            });
    }
}

void GoogleDriveListingViewController::uploadOrReplaceFile(const std::string& path, const std::string& name,
                                                           std::uint64_t size, const DriveQueryResult& result,
                                                           const std::optional<Error>& error,
                                                           const UploadFinished& finishUpload) {
    if (error) {
        consoleLog("Check duplicate error: " + error->localizedDescription);
        return finishUpload(name, &*error);
    }
    const std::string parent = folderId.value_or("root");
    const auto parameters = DriveUploadParameters::uploadParametersWithFileURL(path, uploadMimeType);
    DriveFile metadata;
    metadata.name = name;
    DriveQuery upload;
    const auto* list = std::get_if<DriveFileList>(&result);
    if (list && list->files && !list->files->empty() && list->files->front().identifier) {
        upload = DriveQuery::filesUpdate(metadata, *list->files->front().identifier, parameters);
    } else {
        metadata.parents = std::vector<std::string>{parent};
        upload = DriveQuery::filesCreate(metadata, parameters);
    }
    // The service has one progress handler; each upload takes over the one set just before it runs.
    // The screen owns the service, so the handler holds the screen weakly.
    std::weak_ptr<GoogleDriveListingViewController> weakScreen = self();
    driveService->uploadProgressBlock = [weakScreen, size](DriveServiceTicket&, std::uint64_t sent,
                                                           std::uint64_t) {
        if (size == 0) return;
        const float fraction = static_cast<float>(sent) / static_cast<float>(size);
        DispatchQueue::main().async([weakScreen, fraction] {
            if (auto screen = weakScreen.lock()) screen->transferProgress.updateProgress(fraction);
        });
    };
    driveService->executeQuery(upload, [finishUpload, name](const std::shared_ptr<DriveServiceTicket>&,
                                                            const DriveQueryResult&,
                                                            const std::optional<Error>& uploadError) {
        if (uploadError) consoleLog("Upload error: " + uploadError->localizedDescription);
        finishUpload(name, uploadError ? &*uploadError : nullptr);
    });
}

void GoogleDriveListingViewController::downloadFile(const DriveFile& file) {
    if (!file.identifier || !downloadPath || !file.name) return;
    auto screen = std::static_pointer_cast<GoogleDriveListingViewController>(shared_from_this());
    const std::string name = *file.name;
    const std::string folder = *downloadPath;
    DispatchQueue::main().async([screen, name] {
        screen->transferProgress.showProgressAlert(*screen, "Uploading...", "\n\n");
        screen->transferProgress.progressAlert->alertTitle = "Downloading " + name;
    });
    if (!landingPath(folder, name)) {
        consoleLog("Download error: \"" + name + "\" cannot be a file name in " + folder);
        DispatchQueue::main().async([screen, name, folder] {
            screen->transferProgress.dismiss();
            showDownloadFailure(name, "it cannot be a file name in " + lastPathComponent(folder));
        });
        return;
    }
    DriveQuery media = DriveQuery::filesGetMedia(*file.identifier);
    media.downloadFolder = folder;
    const auto declared = DeclaredSize::ofOptional(file.size);
    media.declaredBytes = declared.bytes;
    auto ticket = driveService->executeQuery(media, [screen, name, folder,
                                                     declared](const std::shared_ptr<DriveServiceTicket>&,
                                                               const DriveQueryResult& result,
                                                               const std::optional<Error>& error) {
        const auto* downloaded = std::get_if<DriveMediaFile>(&result);
        if (!downloaded) {
            screen->transferProgress.dismiss();
            if (!error) return;
            consoleLog("Download error: " + error->localizedDescription);
            return showDownloadFailure(name, error->localizedDescription);
        }
        const auto written = landDownload(downloaded->path, folder, name, declared);
        if (!written) {
            consoleLog("Write error: " + written.error().localizedDescription);
            screen->transferProgress.dismiss();
            return showDownloadFailure(name, written.error().localizedDescription);
        }
        const std::string message = lastPathComponent(*written) + " downloaded successfully";
        screen->transferProgress.dismiss([screen, message] {
            auto alert = UIAlertController::alertControllerWithTitle("Google Drive", message,
                                                                     UIAlertControllerStyle::alert);
            alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle, nullptr));
            screen->presentViewController(alert, true);
        });
    });
    const std::int64_t size = file.size.value_or(0);
    if (size <= 0) return;
    ticket->setReceivedProgressBlock([screen, size](std::int64_t, std::int64_t totalReceived) {
        const float fraction = std::min(1.0f, static_cast<float>(totalReceived) / static_cast<float>(size));
        DispatchQueue::main().async(
            [screen, fraction] { screen->transferProgress.updateProgress(fraction); });
    });
}
