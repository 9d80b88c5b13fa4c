#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"
#include "platform/kits/ICloudDelegate.h"
#include "platform/kits/ICloudDocument.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The iCloud document kit: the application's documents in a container folder (the data folder's
// "iCloud"), one file per document, named by the document's name.
//
// Names: every document name is joined to the container through safeJoin, and a name beginning with "."
// is refused too (the kit keeps its unfinished saves in a hidden folder, and listings leave hidden names
// out), so nothing outside the container is read, written or removed. A refused name is an error of the
// operation (code EINVAL).
//
// Threads: every call may come from any thread and returns at once. The work of set-up, refresh, fetch,
// save, rename and delete runs in the order of the calls on one worker thread of the kit's own; their
// completions and every delegate callback are then queued on the main queue (DispatchQueue::main()), in
// that order too. The list and the availability are read on the caller's thread.
//
// Protocol: set a delegate and call setupiCloudDocumentSync to hear about availability and changes;
// the document operations work without set-up (they create the container when it is missing). After
// every change made through the kit (save, rename, delete) and after every updateFiles the delegate
// gets iCloudFilesDidChange with the whole list. Changes made to the folder by anything else are seen at
// the next list or refresh.
class ICloud {
  public:
    // document and data on success, else the error (document and data none).
    using DocumentCompletion = std::function<void(std::optional<ICloudDocument> document,
                                                  std::optional<Data> data, std::optional<Error> error)>;
    // No error on success.
    using ErrorCompletion = std::function<void(std::optional<Error> error)>;

    // The application's kit, over the data folder's iCloud container (ApplicationHome); made on first use.
    static ICloud& sharedCloud();

    // A kit over containerPath (tests make their own). Destroying it waits for the work it was given.
    explicit ICloud(std::string containerPath);
    ICloud(const ICloud&) = delete;
    ICloud& operator=(const ICloud&) = delete;

    // Held weakly: a delegate that is gone is not called.
    void setDelegate(std::weak_ptr<ICloudDelegate> delegate);
    // When on, every operation writes one console line (names only, never contents).
    void setVerboseLogging(bool enabled);

    // Makes the container when it is missing and clears unfinished saves; then reports the availability
    // and, when available, that set-up has finished.
    void setupiCloudDocumentSync();
    // The container is a folder the kit can write in.
    bool checkCloudAvailability() const;
    // The documents as file URLs, sorted by name; none when the container cannot be read.
    std::optional<std::vector<URL>> getListOfCloudFiles() const;
    // Answered by iCloudFilesDidChange (and by iCloudAvailabilityDidChange first when that changed).
    void updateFiles();

    // The document's contents; an error (code ENOENT) when there is no such document.
    void retrieveCloudDocumentWithName(const std::string& name, DocumentCompletion completion);
    // Writes the document atomically (a reader sees the old or the whole new contents), replacing one of
    // that name. The completion may be empty.
    void saveAndCloseDocumentWithName(const std::string& name, Data content,
                                      DocumentCompletion completion = {});
    // Fails (code EEXIST) when a document named newName exists, and (ENOENT) when name does not.
    void renameOriginalDocument(const std::string& name, const std::string& newName,
                                ErrorCompletion completion);
    // Fails (ENOENT) when there is no such document.
    void deleteDocumentWithName(const std::string& name, ErrorCompletion completion);

  private:
    struct DocumentContents {
        ICloudDocument document;
        Data data;
    };
    Result<DocumentContents> readDocument(const std::string& name) const;
    Result<DocumentContents> writeDocument(const std::string& name, const Data& content) const;
    Result<void> moveDocument(const std::string& name, const std::string& newName) const;
    Result<void> removeDocument(const std::string& name) const;
    // The container path of a document name, or the error that refuses the name.
    Result<std::string> documentPath(const std::string& name) const;
    Result<void> prepareContainer() const;
    std::string stagingPath() const;
    void log(const std::string& line) const;
    // On the worker: the list and the names new since the last report, then the callback on main.
    void reportFiles();
    void reportAvailability(bool available, bool setUpFinished);
    URL containerURL() const;

    const std::string containerPath_;
    mutable std::mutex mutex_;
    std::weak_ptr<ICloudDelegate> delegate_;
    bool verboseLogging_ = false;
    std::optional<bool> reportedAvailability_;
    std::set<std::string> reportedNames_;
    // Last, so that it is destroyed first: its destructor waits for work that uses the members above.
    NSOperationQueue worker_;
};
