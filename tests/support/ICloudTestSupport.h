#pragma once

#include "platform/kits/ICloud.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What a fetch or a save handed to its completion.
struct ICloudDocumentResult {
    std::optional<ICloudDocument> document;
    std::optional<Data> data;
    std::optional<Error> error;
};

// The kit's operations, each awaited on the main run loop (bounded); the test fails when one does not
// complete in time.
ICloudDocumentResult saveDocument(ICloud& cloud, const std::string& name, const Data& contents);
ICloudDocumentResult fetchDocument(ICloud& cloud, const std::string& name);
std::optional<Error> renameDocument(ICloud& cloud, const std::string& name, const std::string& newName);
std::optional<Error> deleteDocument(ICloud& cloud, const std::string& name);

// Keeps every callback of the kit, and whether each came on the main thread.
class RecordingICloudDelegate : public ICloudDelegate {
  public:
    struct FileChange {
        std::vector<URL> files;
        std::vector<std::string> newFileNames;
    };

    void iCloudDidFinishInitializing(const std::string& ubiquityToken, const URL& container) override;
    void iCloudAvailabilityDidChange(bool available, const std::string& ubiquityToken,
                                     const URL& container) override;
    void iCloudFilesDidChange(const std::vector<URL>& files,
                              const std::vector<std::string>& newFileNames) override;

    int setUpFinishedCount() const;
    std::vector<bool> availabilityChanges() const;
    std::vector<FileChange> fileChanges() const;
    bool everyCallOnMainThread() const;

  private:
    void noteThread();

    mutable std::mutex mutex_;
    int setUpFinished_ = 0;
    std::vector<bool> availability_;
    std::vector<FileChange> fileChanges_;
    bool everyCallOnMainThread_ = true;
};
