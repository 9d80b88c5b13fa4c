#include "cloud/onedrive/ODXActionController.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/SafeJoin.h"

#include <cstdlib>

namespace {

void presentOnMainQueue(const ODXActionController::ViewController& viewController,
                        std::shared_ptr<UIAlertController> alert) {
    DispatchQueue::main().async([viewController, alert] {
        if (viewController) viewController->presentViewController(alert, true);
    });
}

// A prompt with one text field: the action button hands the field's text on; Cancel does nothing.
void presentTextPrompt(const ODXActionController::ViewController& viewController, const std::string& title,
                       const std::string& placeholder, const std::string& actionTitle,
                       std::function<void(const std::string& text)> action) {
    auto alert =
        UIAlertController::alertControllerWithTitle(title, std::nullopt, UIAlertControllerStyle::alert);
    alert->addTextFieldWithConfigurationHandler(
        [placeholder](UITextField& field) { field.placeholder = placeholder; });
    std::weak_ptr<UIAlertController> weakAlert = alert;
    alert->addAction(UIAlertAction::actionWithTitle(
        actionTitle, UIAlertActionStyle::defaultStyle, [weakAlert, action](UIAlertAction&) {
            auto shown = weakAlert.lock();
            action(shown ? shown->textFields().front()->text : "");
        }));
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    presentOnMainQueue(viewController, alert);
}

ODItemReference parentReferenceFromRoot(const std::string& typedPath) {
    ODItemReference reference;
    reference.path = ODXActionController::parentPathFromRoot(typedPath);
    return reference;
}

// The name a file is sent under as a text file: its own, unescaped, with the extension "txt".
std::string textFileName(const URL& path) {
    const std::string component = path.lastPathComponent();
    const std::string name = percentDecoded(component).value_or(component);
    if (pathExtension(name) == "txt") return name;
    return stringByDeletingPathExtension(name) + ".txt";
}

// A new empty folder in the temporary folder; "" when none could be made.
std::string makeTemporaryFolder() {
    const char* environment = std::getenv("TMPDIR");
    std::string pattern =
        std::string(environment && *environment ? environment : "/tmp") + "/quorvane-text-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : "";
}

} // namespace

std::string ODXActionController::parentPathFromRoot(const std::string& typedPath) {
    return "/drive/root:/" + typedPath;
}

void ODXActionController::shareItem(const ODItem& item, const Client& client,
                                    const ViewController& viewController, PermissionCompletion completion) {
    const std::string itemID = item.id.value_or("");
    auto linkOfType = [client, itemID, completion](const std::string& type) {
        return [client, itemID, completion, type] { client->createLink(itemID, type, completion); };
    };
    presentOnMainQueue(viewController,
                       shareControllerWithViewCompletion(linkOfType("view"), linkOfType("edit")));
}

std::shared_ptr<UIAlertController>
ODXActionController::shareControllerWithViewCompletion(std::function<void()> viewCompletion,
                                                       std::function<void()> editCompletion) {
    auto alert = UIAlertController::alertControllerWithTitle("What Kind of Link?", std::nullopt,
                                                             UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("View Only", UIAlertActionStyle::defaultStyle,
                                                    [viewCompletion](UIAlertAction&) { viewCompletion(); }));
    alert->addAction(UIAlertAction::actionWithTitle("Edit", UIAlertActionStyle::defaultStyle,
                                                    [editCompletion](UIAlertAction&) { editCompletion(); }));
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    return alert;
}

void ODXActionController::createNewFolderWithParentId(const std::string& parentID, const Client& client,
                                                      const ViewController& viewController,
                                                      ItemCompletion completion) {
    presentTextPrompt(viewController, "Create New Folder", "New Folder", "OK",
                      [parentID, client, completion](const std::string& name) {
                          ODItem folder;
                          folder.name = name;
                          folder.folder = ODItem::FolderFacet{};
                          folder.conflictBehavior = "rename";
                          client->addChild(parentID, folder, completion);
                      });
}

void ODXActionController::deleteItem(const ODItem& item, const Client& client,
                                     const ViewController& viewController, ErrorCompletion completion) {
    auto alert = UIAlertController::alertControllerWithTitle(
        "Are you sure you want to delete " + item.name.value_or(""), "This action is final",
        UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle(
        "Delete", UIAlertActionStyle::destructive, [item, client, completion](UIAlertAction&) {
            client->deleteItem(item.id.value_or(""), item.eTag, completion);
        }));
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    presentOnMainQueue(viewController, alert);
}

void ODXActionController::createLocalPlainTextFileWithParent(const ODItem& parent, const Client& client,
                                                             const ViewController& viewController,
                                                             ItemCompletion completion) {
    presentTextPrompt(viewController, "Create New Text file", "NewFile", "OK",
                      [parent, client, viewController, completion](const std::string& name) {
                          const std::string folder = makeTemporaryFolder();
                          const auto path = folder.empty() ? std::nullopt : safeJoin(folder, name);
                          auto& files = NSFileManager::defaultManager();
                          if (!path || !files.createFileAtPath(*path, {})) {
                              if (!folder.empty()) (void)files.removeItemAtPath(folder);
                              ODClient::callbackQueue().addOperationWithBlock([name, completion] {
                                  completion(std::nullopt,
                                             ODError{ODErrorKind::transferFailed,
                                                     "A text file cannot be named \"" + name + "\"", 0, ""});
                              });
                              return;
                          }
                          uploadNewFileWithParent(
                              parent, client, viewController, URL::fileURLWithPath(*path),
                              [folder, completion](std::optional<ODItem> item, std::optional<ODError> error) {
                                  (void)NSFileManager::defaultManager().removeItemAtPath(folder);
                                  completion(std::move(item), std::move(error));
                              });
                      });
}

void ODXActionController::uploadNewFileWithParent(const ODItem& parent, const Client& client,
                                                  const ViewController& /*viewController*/, const URL& path,
                                                  ItemCompletion completion) {
    uploadFileWithContentRequest(
        client, client->contentRequestForPath(parent.id.value_or("root"), textFileName(path)), path,
        std::move(completion));
}

void ODXActionController::updateFileContent(const ODItem& item, const ViewController& /*viewController*/,
                                            const Client& client, const URL& path,
                                            ItemCompletion completion) {
    auto request = client->contentRequestForItem(item.id.value_or(""));
    request.ifMatch = item.cTag;
    uploadFileWithContentRequest(client, request, path, std::move(completion));
}

void ODXActionController::uploadFileWithContentRequest(const Client& client,
                                                       const ODContentRequest& contentRequest,
                                                       const URL& fileURL, ItemCompletion completion) {
    (void)client->upload(contentRequest, fileURL, std::move(completion));
}

void ODXActionController::moveItem(const ODItem& item, const Client& client,
                                   const ViewController& viewController, ItemCompletion completion) {
    presentTextPrompt(viewController, "Move Item", "Enter Path from root", "Move",
                      [item, client, completion](const std::string& path) {
                          ODItem changes;
                          changes.parentReference = parentReferenceFromRoot(path);
                          client->updateItem(item.id.value_or(""), changes, completion);
                      });
}

void ODXActionController::copyItem(const ODItem& item, const Client& client,
                                   const ViewController& viewController, CopyCompletion completion) {
    copyItem(item, client, std::nullopt, viewController, std::move(completion));
}

void ODXActionController::copyItem(const ODItem& item, const Client& client,
                                   const std::optional<std::string>& conflictBehaviour,
                                   const ViewController& viewController, CopyCompletion completion) {
    presentTextPrompt(viewController, " Copy " + item.name.value_or(""), "Enter Path from root", "Copy",
                      [item, client, conflictBehaviour, completion](const std::string& path) {
                          client->copyItem(item.id.value_or(""), item.name.value_or(""),
                                           parentReferenceFromRoot(path), conflictBehaviour, completion);
                      });
}

void ODXActionController::renameItem(const ODItem& item, const Client& client,
                                     const ViewController& viewController, ItemCompletion completion) {
    presentTextPrompt(viewController, " Rename " + item.name.value_or(""), "Enter New Name", "Rename",
                      [item, client, completion](const std::string& name) {
                          ODItem changes;
                          changes.name = name;
                          client->updateItem(item.id.value_or(""), changes, completion);
                      });
}
