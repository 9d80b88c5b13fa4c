#pragma once

#include "platform/foundation/URL.h"
#include "platform/kits/onedrive/ODClient.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The OneDrive item actions: each asks the person for what it needs in a prompt presented (on the main
// queue, animated) by the given view controller, then sends one request through the client and hands the
// kit's result to the completion, on the kit's callback queue. A prompt's Cancel does nothing. What the
// person types goes to the service as typed (also when empty); the service's refusal is the result.
class ODXActionController {
  public:
    using ItemCompletion = ODClient::ItemCompletion;
    using ErrorCompletion = ODClient::ErrorCompletion;
    using PermissionCompletion = ODClient::PermissionCompletion;
    using CopyCompletion = ODClient::CopyCompletion;
    using ViewController = std::shared_ptr<UIViewController>;
    using Client = std::shared_ptr<ODClient>;

    // The path of a parent reference for a path below the drive's root ("Music/Old").
    static std::string parentPathFromRoot(const std::string& typedPath);

    // "What Kind of Link?": "View Only" asks for a "view" link, "Edit" for an "edit" link.
    static void shareItem(const ODItem& item, const Client& client, const ViewController& viewController,
                          PermissionCompletion completion);
    // The link-kind prompt, not presented: "View Only", "Edit" and "Cancel".
    static std::shared_ptr<UIAlertController>
    shareControllerWithViewCompletion(std::function<void()> viewCompletion,
                                      std::function<void()> editCompletion);
    // "Create New Folder": a folder of the typed name among the parent's children; a taken name makes the
    // service choose another.
    static void createNewFolderWithParentId(const std::string& parentID, const Client& client,
                                            const ViewController& viewController, ItemCompletion completion);
    // "Are you sure you want to delete NAME" / "This action is final": deletes the item while its entity
    // tag is still the one listed.
    static void deleteItem(const ODItem& item, const Client& client, const ViewController& viewController,
                           ErrorCompletion completion);
    // "Create New Text file": an empty file of the typed name is uploaded as a text file into the parent.
    static void createLocalPlainTextFileWithParent(const ODItem& parent, const Client& client,
                                                   const ViewController& viewController,
                                                   ItemCompletion completion);
    // Uploads the file under its name (escapes removed) with the extension "txt" into the parent.
    static void uploadNewFileWithParent(const ODItem& parent, const Client& client,
                                        const ViewController& viewController, const URL& path,
                                        ItemCompletion completion);
    // Replaces the item's content while its content tag is still the one listed.
    static void updateFileContent(const ODItem& item, const ViewController& viewController,
                                  const Client& client, const URL& path, ItemCompletion completion);
    static void uploadFileWithContentRequest(const Client& client, const ODContentRequest& contentRequest,
                                             const URL& fileURL, ItemCompletion completion);
    // "Move Item": the item goes below the typed path from the root.
    static void moveItem(const ODItem& item, const Client& client, const ViewController& viewController,
                         ItemCompletion completion);
    static void copyItem(const ODItem& item, const Client& client, const ViewController& viewController,
                         CopyCompletion completion);
    // " Copy NAME": a copy under the item's own name below the typed path from the root.
    static void copyItem(const ODItem& item, const Client& client,
                         const std::optional<std::string>& conflictBehaviour,
                         const ViewController& viewController, CopyCompletion completion);
    // " Rename NAME": the item's new name as typed.
    static void renameItem(const ODItem& item, const Client& client, const ViewController& viewController,
                           ItemCompletion completion);
};
