#include "cloud/box/BoxManager.h"

#include "cloud/box/BoxAuthManager.h"
#include "cloud/box/BoxEndpoints.h"
#include "cloud/box/BoxFolderItems.h"
#include "cloud/box/BoxJSONBody.h"
#include "cloud/box/BoxRecordReader.h"
#include "cloud/box/BoxUploadForm.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/StoredObject.h"
#include "platform/kits/ListingLimit.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDownloadTask.h"
#include "platform/net/WebAddress.h"
#include "shared/DocumentsLayout.h"
#include "shared/LandDownload.h"

#include <cerrno>

namespace {

// Where the shared session reports: the queue every completion but folder creation's runs on.
void onCallbackQueue(std::function<void()> work) {
    URLSession::sharedSession()->delegateQueue().addOperationWithBlock(std::move(work));
}

// A request is made only for ids the service issues; any other text could reach another path.
bool acceptsItemID(const std::string& id) {
    if (isBoxItemID(id)) return true;
    consoleLog("❌ Not a Box item id: \"" + id + "\"; no request sent");
    return false;
}

URLRequest apiRequest(const std::string& method, const std::string& pathAndQuery,
                      const std::string& accessToken,
                      URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::useProtocolCachePolicy) {
    URLRequest request(URL::URLWithString(boxAPIAddress(pathAndQuery)), cachePolicy, 60);
    request.httpMethod = method;
    request.addValue("Bearer " + accessToken, "Authorization");
    return request;
}

void setJSONBody(URLRequest& request, const std::string& body) {
    request.addValue("application/json", "Content-Type");
    request.httpBody = dataFromString(body);
}

void send(const URLRequest& request, URLSessionDataTask::CompletionHandler completion) {
    URLSession::sharedSession()->dataTaskWithRequest(request, std::move(completion))->resume();
}

// What Box said when it refused a request: the "message" of its error answer, else the status (and where a
// redirect points).
std::string refusalMessage(const std::optional<Data>& body, const HTTPURLResponse& response) {
    const std::string status = "The upload was refused (" + answerStatusText(response) + ")";
    if (!body) return status;
    const auto document = BoxRecordReader::parseDocument(*body);
    if (!document) return status;
    const auto reader = BoxRecordReader::forObject(*document, "");
    if (!reader) return status;
    const auto message = reader->requiredString("message");
    return message && !message->empty() ? *message : status;
}

std::string statusText(const std::optional<HTTPURLResponse>& response) {
    return response ? std::to_string(response->statusCode()) : "none";
}

} // namespace

void BoxManager::listFolderItems(const std::string& accessToken, const std::string& folderID,
                                 BoxListingRetry retry, EntriesCompletion completion) {
    if (!acceptsItemID(folderID)) {
        onCallbackQueue([completion] { completion(std::nullopt); });
        return;
    }
    URLRequest request(
        URL::URLWithString(boxAPIAddress("/2.0/folders/" + folderID +
                                         "/items?fields=name,size,created_at,modified_at,type")),
        URLRequestCachePolicy::reloadIgnoringLocalCacheData, 60);
    auto listing = std::make_shared<ListingCount>();
    listing->limitAnswer(request);
    // A refused token is renewed once and the folder listed once more.
    BoxAuthManager::shared()->apiExchange().sendWithToken(
        accessToken, request,
        [completion, listing](const URLRequest& authorized,
                              const AuthorizedExchange<Error>::Refused& refused) {
            send(authorized, [refused, completion, listing](const std::optional<Data>& data,
                                                            const std::optional<HTTPURLResponse>& response,
                                                            const std::optional<Error>& error) {
                // A listing that broke off is told on the console, as a refused one is by its status.
                if (error)
                    consoleLog("❌ Listing failed: " + listing->answerFailure(*error).localizedDescription);
                if (!response) {
                    completion(std::nullopt);
                    return;
                }
                consoleLog("🔎 Status Code: " + std::to_string(response->statusCode()));
                if (refused(*response)) return;
                if (failureOfAnswer(response) || !data || error) {
                    completion(std::nullopt);
                    return;
                }
                auto page = BoxFolderItems::decode(*data);
                if (!page) {
                    consoleLog("❌ Decode error: " + page.error().localizedDescription);
                    completion(std::nullopt);
                    return;
                }
                if (!listing->addPage(data->size(), page->entries().size())) {
                    consoleLog("❌ Listing failed: " + listing->passedText());
                    completion(std::nullopt);
                    return;
                }
                completion(std::move(page->entries()));
            });
        },
        [completion](const std::optional<Error>&) { completion(std::nullopt); },
        retry == BoxListingRetry::refreshTokenOnce ? AuthorizedRefusal::renewOnce
                                                   : AuthorizedRefusal::isTheAnswer,
        [] { consoleLog("🔄 Token expired. Refreshing..."); });
}

void BoxManager::createFolder(const std::string& folderName, const std::string& parentFolderID,
                              const std::string& accessToken, FolderCompletion completion) {
    const auto fail = [completion] {
        DispatchQueue::main().async([completion] { completion(false, std::nullopt); });
    };
    if (!acceptsItemID(parentFolderID)) return fail();
    const auto body = boxJSONBody({{"name", folderName}, {"parent", {{"id", parentFolderID}}}});
    if (!body) {
        consoleLog("Folder creation failed");
        return fail();
    }
    URLRequest request = apiRequest("POST", "/2.0/folders", accessToken);
    setJSONBody(request, *body);
    send(request, [completion](const std::optional<Data>& data,
                               const std::optional<HTTPURLResponse>& response,
                               const std::optional<Error>& error) {
        DispatchQueue::main().async([completion, data, response, error] {
            if (error) {
                consoleLog("❌ Folder creation failed: " + error->localizedDescription);
                completion(false, std::nullopt);
            } else if (!failureOfAnswer(response) && data) {
                auto entry = BoxEntry::decode(*data);
                if (!entry) {
                    consoleLog("⚠️ Decode error: " + entry.error().localizedDescription);
                    completion(false, std::nullopt);
                    return;
                }
                consoleLog("✅ Folder created: " + entry->name);
                completion(true, *entry);
            } else if (response) {
                consoleLog("⚠️ Folder create failed. Status: " + std::to_string(response->statusCode()));
                completion(false, std::nullopt);
            } else {
                completion(false, std::nullopt);
            }
        });
    });
}

void BoxManager::getEmbedLink(const std::string& fileID, const std::string& accessToken,
                              LinkCompletion completion) {
    if (!acceptsItemID(fileID)) {
        onCallbackQueue([completion] { completion(std::nullopt); });
        return;
    }
    send(apiRequest("GET", "/2.0/files/" + fileID + "?fields=expiring_embed_link", accessToken),
         [completion](const std::optional<Data>& data, const auto&, const auto&) {
             if (!data) return completion(std::nullopt);
             const auto read = parseStoredObject(stringFromData(*data));
             if (!read) return completion(std::nullopt);
             const auto& document = *read;
             const auto link = document.find("expiring_embed_link");
             if (link == document.end() || !link->is_object()) return completion(std::nullopt);
             const auto address = link->find("url");
             if (address == link->end() || !address->is_string() ||
                 !isWellFormedAddress(address->get_ref<const std::string&>()))
                 return completion(std::nullopt);
             completion(URL::URLWithString(address->get<std::string>()));
         });
}

std::string BoxManager::nameToSend(const std::string& currentName, const std::string& newName) {
    const std::string extension = pathExtension(currentName);
    if (extension.empty() || lowercased(newName).ends_with("." + lowercased(extension))) return newName;
    return newName + "." + extension;
}

void BoxManager::renameFile(const std::string& fileID, const std::string& currentName,
                            const std::string& newName, const std::string& accessToken,
                            RenameCompletion completion) {
    const std::string sentName = nameToSend(currentName, newName);
    const auto body = boxJSONBody({{"name", sentName}});
    if (!body) consoleLog("❌ Rename failed: the new name is not UTF-8 text");
    if (!body || !acceptsItemID(fileID)) {
        onCallbackQueue([completion, sentName] { completion(false, sentName); });
        return;
    }
    URLRequest request = apiRequest("PUT", "/2.0/files/" + fileID, accessToken);
    setJSONBody(request, *body);
    send(request, [completion, sentName](const auto&, const std::optional<HTTPURLResponse>& response,
                                         const std::optional<Error>& error) {
        if (response) consoleLog("Status: " + std::to_string(response->statusCode()));
        if (error) consoleLog("❌ Rename failed: " + error->localizedDescription);
        // A refused rename (409 for a taken name, 404, 401) is a failure, whatever else came.
        completion(!error && !failureOfAnswer(response), sentName);
    });
}

void BoxManager::deleteFile(const std::string& fileID, const std::string& accessToken,
                            SuccessCompletion completion) {
    if (!acceptsItemID(fileID)) {
        onCallbackQueue([completion] { completion(false); });
        return;
    }
    send(apiRequest("DELETE", "/2.0/files/" + fileID, accessToken),
         [completion](const auto&, const std::optional<HTTPURLResponse>& response,
                      const std::optional<Error>& error) {
             if (error) {
                 consoleLog("❌ File deletion failed: " + error->localizedDescription);
                 completion(false);
             } else if (response && response->statusCode() == 204) {
                 consoleLog("✅ File deleted successfully.");
                 completion(true);
             } else {
                 completion(false);
                 consoleLog("⚠️ File delete failed, status: " + statusText(response));
             }
         });
}

void BoxManager::deleteFolder(const std::string& folderID, const std::string& accessToken,
                              BoxFolderDeletion deletion, SuccessCompletion completion) {
    if (!acceptsItemID(folderID)) {
        onCallbackQueue([completion] { completion(false); });
        return;
    }
    const std::string query = deletion == BoxFolderDeletion::recursive ? "?recursive=true" : "";
    send(apiRequest("DELETE", "/2.0/folders/" + folderID + query, accessToken),
         [completion](const auto&, const std::optional<HTTPURLResponse>& response,
                      const std::optional<Error>& error) {
             if (error) {
                 consoleLog("❌ Folder deletion failed: " + error->localizedDescription);
                 completion(false);
             } else if (response && response->statusCode() == 204) {
                 consoleLog("✅ Folder deleted successfully.");
                 completion(true);
             } else {
                 consoleLog("⚠️ Folder delete failed, status: " + statusText(response));
                 completion(false);
             }
         });
}

void BoxManager::revokeToken(const std::string& token, const std::string& clientID,
                             const std::string& clientSecret, SuccessCompletion completion) {
    URLRequest request(URL::URLWithString(boxAPIAddress("/oauth2/revoke")));
    request.httpMethod = "POST";
    request.addValue("application/x-www-form-urlencoded", "Content-Type");
    request.httpBody = dataFromString(
        OAuthHelper::formBody({{"client_id", clientID}, {"client_secret", clientSecret}, {"token", token}}));
    send(request, [completion](const auto&, const std::optional<HTTPURLResponse>& response,
                               const std::optional<Error>& error) {
        if (error) {
            consoleLog("❌ Logout failed: " + error->localizedDescription);
            completion(false);
        } else if (response && response->statusCode() == 200) {
            consoleLog("✅ Logged out successfully (token revoked).");
            completion(true);
        } else {
            consoleLog("⚠️ Logout response: " +
                       (response ? response->description() : std::string("Unknown")));
            completion(false);
        }
    });
}

void BoxManager::uploadFile(const URL& fileURL, const std::string& folderID, const std::string& accessToken,
                            ProgressHandler progress, SuccessCompletion completion) {
    ASSERT_MAIN_THREAD();
    uploadProgressHandler = std::move(progress);
    uploadCompletionHandler = std::move(completion);
    // The slot hears every upload of this manager; the name travels with this one to its end.
    const std::string fileName = fileURL.lastPathComponent();
    if (!acceptsItemID(folderID)) return failLater(fileName);
    auto form = BoxUploadForm::make(fileURL.path(), folderID);
    if (!form) {
        consoleLog("Upload error: " + form.error().localizedDescription);
        return failLater(fileName);
    }
    URLRequest request(URL::URLWithString(boxUploadAddress("/api/2.0/files/content")));
    request.httpMethod = "POST";
    request.addValue("Bearer " + accessToken, "Authorization");
    request.setValue(form->contentType(), "Content-Type");
    auto session =
        URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(),
                                             shared_from_this(), &NSOperationQueue::mainQueue());
    // The answer's body names why an upload was refused, so the upload ends in its own handler.
    session
        ->uploadTaskWithRequest(
            request, form->body(),
            [self = shared_from_this(), fileName](
                const std::optional<Data>& body, const std::optional<HTTPURLResponse>& response,
                const std::optional<Error>& error) { self->finishUpload(fileName, body, response, error); })
        ->resume();
}

void BoxManager::finishUpload(const std::string& fileName, const std::optional<Data>& body,
                              const std::optional<HTTPURLResponse>& response,
                              const std::optional<Error>& error) {
    // The task's end, as every task of this manager writes it.
    consoleLog("🔥 didCompleteWithError called");
    if (error) consoleLog("Upload error: " + error->localizedDescription);
    if (error || !response) {
        tellUploadFailure(fileName, std::nullopt);
        if (uploadCompletionHandler) uploadCompletionHandler(false);
        return;
    }
    consoleLog("Status code: " + std::to_string(response->statusCode()));
    const bool refused = failureOfAnswer(response).has_value();
    if (refused) tellUploadFailure(fileName, refusalMessage(body, *response));
    if (uploadCompletionHandler) uploadCompletionHandler(!refused);
}

void BoxManager::failLater(const std::string& fileName) {
    DispatchQueue::main().async([self = shared_from_this(), fileName] {
        self->tellUploadFailure(fileName, std::nullopt);
        if (self->uploadCompletionHandler) self->uploadCompletionHandler(false);
    });
}

void BoxManager::tellUploadFailure(const std::string& fileName,
                                   const std::optional<std::string>& serviceWords) {
    if (uploadFailureHandler) uploadFailureHandler(fileName, serviceWords);
}

void BoxManager::createFolderForUpload(const std::string& folderName, const std::string& parentFolderID,
                                       const std::string& accessToken, FolderIDCompletion completion) {
    const auto body = boxJSONBody({{"name", folderName}, {"parent", {{"id", parentFolderID}}}});
    if (!acceptsItemID(parentFolderID) || !body) {
        if (!body) consoleLog("❌ Folder creation failed: the folder's name is not UTF-8 text");
        onCallbackQueue([completion] { completion(std::nullopt); });
        return;
    }
    URLRequest request = apiRequest("POST", "/2.0/folders", accessToken);
    setJSONBody(request, *body);
    send(request, [completion](const std::optional<Data>& data,
                               const std::optional<HTTPURLResponse>& response, std::optional<Error> error) {
        if (!error) error = failureOfAnswer(response);
        if (error) {
            consoleLog("❌ Folder creation failed: " + error->localizedDescription);
            completion(std::nullopt);
            return;
        }
        const auto answer = data ? readJSON(stringFromData(*data)) : std::nullopt;
        if (!answer) return completion(std::nullopt);
        consoleLog("📁 Folder created: " +
                   answer->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        const auto id = answer->is_object() ? answer->find("id") : answer->end();
        if (!answer->is_object() || id == answer->end() || !id->is_string()) return completion(std::nullopt);
        completion(id->get<std::string>());
    });
}

void BoxManager::uploadFolder(const URL& folderURL, const std::string& parentFolderID,
                              const std::string& accessToken) {
    ASSERT_MAIN_THREAD();
    createFolderThenWalk(folderURL, parentFolderID, accessToken);
}

void BoxManager::createFolderThenWalk(const URL& folder, const std::string& parentFolderID,
                                      const std::string& accessToken) {
    // Main thread only: the answer and the 2.0 s wait both hop there, and whichever comes last walks.
    struct Pending {
        std::optional<std::string> folderID;
        bool waitIsOver = false;
    };
    auto pending = std::make_shared<Pending>();
    const auto walkWhenReady = [self = shared_from_this(), pending, folder, accessToken] {
        if (!pending->waitIsOver || !pending->folderID) return;
        self->walkFolder(folder, *std::exchange(pending->folderID, std::nullopt), accessToken);
    };
    createFolderForUpload(folder.lastPathComponent(), parentFolderID, accessToken,
                          [pending, walkWhenReady](const std::optional<std::string>& folderID) {
                              DispatchQueue::main().async([pending, walkWhenReady, folderID] {
                                  pending->folderID = folderID;
                                  walkWhenReady();
                              });
                          });
    DispatchQueue::main().asyncAfter(2.0, [pending, walkWhenReady] {
        pending->waitIsOver = true;
        walkWhenReady();
    });
}

void BoxManager::walkFolder(const URL& folder, const std::string& targetFolderID,
                            const std::string& accessToken) {
    auto contents = NSFileManager::defaultManager().contentsOfDirectoryAtURL(folder);
    if (!contents) return;
    for (const URL& item : *contents) {
        // A link is not followed into: a link to a folder above would walk forever.
        const auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(item.path());
        if (attributes && attributes->type == FileType::directory) {
            createFolderThenWalk(item, targetFolderID, accessToken);
        } else {
            uploadFile(
                item, targetFolderID, accessToken, [](double) {}, [](bool) {});
        }
    }
}

void BoxManager::didSendBodyData(URLSession&, URLSessionTask&, std::int64_t, std::int64_t totalBytesSent,
                                 std::int64_t totalBytesExpectedToSend) {
    if (totalBytesExpectedToSend > 0 && uploadProgressHandler)
        uploadProgressHandler(static_cast<double>(totalBytesSent) /
                              static_cast<double>(totalBytesExpectedToSend));
}

void BoxManager::didCompleteWithError(URLSession&, URLSessionTask& task, const std::optional<Error>& error) {
    consoleLog("🔥 didCompleteWithError called");
    if (error) {
        consoleLog("Upload error: " + error->localizedDescription);
        // A download that never reached its file ends here; its completion still hears of it.
        if (dynamic_cast<URLSessionDownloadTask*>(&task)) failDownload(error->localizedDescription);
        if (uploadCompletionHandler) uploadCompletionHandler(false);
        return;
    }
    const auto response = task.response();
    if (!response) {
        if (uploadCompletionHandler) uploadCompletionHandler(false);
        return;
    }
    consoleLog("Status code: " + std::to_string(response->statusCode()));
    if (uploadCompletionHandler) uploadCompletionHandler(!failureOfAnswer(response));
}

void BoxManager::didWriteData(URLSession&, URLSessionDownloadTask&, std::int64_t,
                              std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
    if (totalBytesExpectedToWrite > 0 && progressHandler)
        progressHandler(static_cast<double>(totalBytesWritten) /
                        static_cast<double>(totalBytesExpectedToWrite));
}

void BoxManager::didFinishDownloadingToURL(URLSession&, URLSessionDownloadTask& task, const URL& location) {
    const std::string name = task.taskDescription();
    if (name.empty()) return failDownload("the file has no name");
    const auto response = task.response();
    if (failureOfAnswer(response)) {
        consoleLog("❌ Download failed: " + (response ? response->description() : std::string("no answer")));
        return failDownload(response ? "Box answered with " + answerStatusText(*response)
                                     : "Box did not answer");
    }
    const auto kept = landDownload(location.path(), documentsPath(), name, downloadDeclaredSize);
    if (!kept) {
        consoleLog("❌ File move error: " + kept.error().localizedDescription);
        return failDownload(kept.error().localizedDescription);
    }
    consoleLog("✅ File downloaded to: " + *kept);
    finishDownload(URL::fileURLWithPath(*kept));
}

void BoxManager::finishDownload(const std::optional<URL>& localURL) {
    if (completionHandler) completionHandler(localURL);
}

void BoxManager::failDownload(const std::string& reason) {
    if (downloadFailureHandler) downloadFailureHandler(reason);
    finishDownload(std::nullopt);
}
