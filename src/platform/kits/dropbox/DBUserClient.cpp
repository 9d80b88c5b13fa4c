#include "platform/kits/dropbox/DBUserClient.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ServiceAnswer.h"
#include "platform/foundation/StoredObject.h"
#include "platform/foundation/UTF8.h"
#include "platform/kits/dropbox/DBHeaderArgument.h"
#include "platform/kits/dropbox/DBTokenEndpoint.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionTransferProgress.h"
#include "platform/security/Keychain.h"

#include <algorithm>
#include <filesystem>

namespace {

DBRequestError notSignedIn() {
    return DBRequestError{DBRequestError::Kind::authorization, 0, "Not signed in to Dropbox", std::nullopt};
}

DBRequestError notUTF8() {
    return DBRequestError{DBRequestError::Kind::badInput, 0, "A path is not UTF-8 text", std::nullopt};
}

// Runs the completion on the main queue, after the call that asked has returned.
template <class Completion, class... Values>
void deliverDropbox(const Completion& completion, Values... values) {
    NSOperationQueue::mainQueue().addOperationWithBlock([completion, values...] { completion(values...); });
}

bool holdsOnlyUTF8(const nlohmann::ordered_json& value) {
    if (value.is_string()) return isValidUTF8(value.get_ref<const std::string&>());
    if (!value.is_structured()) return true;
    for (const auto& member : value)
        if (!holdsOnlyUTF8(member)) return false;
    return true;
}

// The metadata an answer carries, as itself or under "metadata" (the _v2 routes).
std::optional<DBMetadata> metadataInAnswer(const std::string& body) {
    const auto answer = parseStoredObject(body);
    if (!answer) return std::nullopt;
    if (const auto nested = answer->find("metadata"); nested != answer->end() && nested->is_object())
        return DBMetadata::fromJSON(*nested);
    return DBMetadata::fromJSON(*answer);
}

// An answer that should carry the metadata of what was written: the metadata, or why there is none.
void finishWithMetadata(const DBUserClient::MetadataCompletion& completion,
                        const std::optional<HTTPURLResponse>& response, const std::string& body,
                        const std::optional<DBRequestError>& error) {
    if (error) return completion(std::nullopt, error);
    if (!isSuccessStatus(response->statusCode()))
        return completion(std::nullopt, DBRequestError::fromAnswer(response->statusCode(), body));
    auto metadata = metadataInAnswer(body);
    if (!metadata) return completion(std::nullopt, DBRequestError::malformedAnswer("no metadata"));
    completion(std::move(metadata), std::nullopt);
}

} // namespace

namespace {

// Asks the token endpoint for a new access token; a refused grant is one the service will never take again.
void renewDropboxTokens(const DBAppConfiguration& configuration,
                        const std::optional<std::string>& refreshToken,
                        std::function<void(TokenRenewal<DBRequestError>::Outcome)> done) {
    using Outcome = TokenRenewal<DBRequestError>::Outcome;
    if (!refreshToken) return deliverDropbox(done, Outcome::failed(notSignedIn()));
    DBTokenEndpoint::renew(
        configuration, *refreshToken,
        [done](std::optional<OAuthTokens> tokens, std::optional<DBRequestError> error) {
            if (tokens) return done(Outcome::granted({tokens->accessToken, std::nullopt, std::nullopt}));
            if (error && error->kind == DBRequestError::Kind::authorization)
                return done(Outcome::refused(*error));
            done(Outcome::failed(error));
        });
}

void forgetStoredTokens() {
    (void)Keychain::shared().removeAccount(DBUserClient::accessTokenAccount);
    (void)Keychain::shared().removeAccount(DBUserClient::refreshTokenAccount);
}

} // namespace

DBUserClient::DBUserClient(DBAppConfiguration configuration, std::optional<std::string> accessToken,
                           std::optional<std::string> refreshToken)
    : configuration_(std::move(configuration)), progress_(std::make_shared<URLSessionTransferProgress>()),
      session_(URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(),
                                                    progress_, &NSOperationQueue::mainQueue())),
      renewal_(std::make_shared<Renewal>(
          [configuration = configuration_](const std::optional<std::string>& refreshToken,
                                           std::function<void(Renewal::Outcome)> done) {
              renewDropboxTokens(configuration, refreshToken, std::move(done));
          },
          [](const Renewal::Grant& grant) {
              (void)Keychain::shared().setString(grant.accessToken, accessTokenAccount);
          },
          [](const std::optional<std::string>& refusedRefreshToken) {
              if (Keychain::shared().stringForAccount(refreshTokenAccount) == refusedRefreshToken)
                  forgetStoredTokens();
          })),
      // The token goes to the API and content hosts only.
      exchange_(renewal_, {configuration_.apiBaseURL, configuration_.contentBaseURL}) {
    renewal_->signIn(std::move(accessToken), std::move(refreshToken));
}

DBUserClient::~DBUserClient() = default;

// -- tokens --

void DBUserClient::sendAuthorized(const URLRequest& request, Exchange::RequestTransfer transfer,
                                  std::function<void(const DBRequestError&)> fail) {
    ASSERT_MAIN_THREAD();
    // A sign-in that has ended fails before the call returns; its completion still comes later.
    exchange_.send(request, std::move(transfer), [fail](const std::optional<DBRequestError>& error) {
        deliverDropbox(fail, error.value_or(notSignedIn()));
    });
}

void DBUserClient::revokeAndForget(ErrorCompletion completion) {
    ASSERT_MAIN_THREAD();
    const auto accessToken = renewal_->accessToken();
    renewal_->signOut();
    forgetStoredTokens();
    if (!accessToken) return deliverDropbox(completion, std::optional<DBRequestError>());
    URLRequest request(URL::URLWithString(configuration_.apiBaseURL + "/2/auth/token/revoke"));
    request.httpMethod = "POST";
    request.setValue("Bearer " + *accessToken, "Authorization");
    session_
        ->dataTaskWithRequest(
            request,
            [completion](const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
                         const std::optional<Error>& error) {
                if (error || !response)
                    return completion(DBRequestError::fromTransfer(error.value_or(Error{"No answer"})));
                if (!isSuccessStatus(response->statusCode()))
                    return completion(DBRequestError::fromAnswer(response->statusCode(),
                                                                 data ? stringFromData(*data) : ""));
                completion(std::nullopt);
            })
        ->resume();
}

// -- exchanges --

void DBUserClient::sendRPC(const std::string& route, const nlohmann::ordered_json& argument,
                           AnswerCompletion completion, std::shared_ptr<ListingCount> listing) {
    if (!holdsOnlyUTF8(argument))
        return deliverDropbox(completion, std::optional<HTTPURLResponse>(), std::string(), notUTF8());
    URLRequest request(URL::URLWithString(configuration_.apiBaseURL + "/2/" + route));
    request.httpMethod = "POST";
    request.setValue("application/json", "Content-Type");
    request.httpBody = dataFromString(argument.dump());
    if (listing) listing->limitAnswer(request);
    auto self = shared_from_this();
    sendAuthorized(
        request,
        [self, completion, listing](const URLRequest& authorized, Exchange::Refused refused) {
            self->session_
                ->dataTaskWithRequest(
                    authorized,
                    [completion, refused, listing](const std::optional<Data>& data,
                                                   const std::optional<HTTPURLResponse>& response,
                                                   const std::optional<Error>& error) {
                        if (error || !response)
                            return completion(std::nullopt, "",
                                              DBRequestError::fromTransfer(answerFailure(listing, error)));
                        if (refused(*response)) return;
                        completion(response, data ? stringFromData(*data) : "", std::nullopt);
                    })
                ->resume();
        },
        [completion](const DBRequestError& error) { completion(std::nullopt, "", error); });
}

void DBUserClient::sendForMetadata(const std::string& route, const nlohmann::ordered_json& argument,
                                   MetadataCompletion completion) {
    sendRPC(route, argument,
            [completion](const std::optional<HTTPURLResponse>& response, const std::string& body,
                         const std::optional<DBRequestError>& error) {
                finishWithMetadata(completion, response, body, error);
            });
}

std::optional<URLRequest> DBUserClient::contentRequest(const std::string& route,
                                                       const nlohmann::ordered_json& argument) const {
    if (!holdsOnlyUTF8(argument)) return std::nullopt;
    URLRequest request(URL::URLWithString(configuration_.contentBaseURL + "/2/" + route));
    request.httpMethod = "POST";
    request.setValue(dropboxHeaderArgument(argument), "Dropbox-API-Arg");
    return request;
}

void DBUserClient::sendContent(const std::string& route, const nlohmann::ordered_json& argument,
                               HTTPBody body, const std::shared_ptr<NSProgress>& progress,
                               std::int64_t bytesBefore, AnswerCompletion completion) {
    auto request = contentRequest(route, argument);
    if (!request)
        return deliverDropbox(completion, std::optional<HTTPURLResponse>(), std::string(), notUTF8());
    request->setValue("application/octet-stream", "Content-Type");
    auto self = shared_from_this();
    sendAuthorized(
        *request,
        [self, body = std::move(body), progress, bytesBefore, completion](const URLRequest& authorized,
                                                                          Exchange::Refused refused) {
            auto taskIdentifier = std::make_shared<std::uint64_t>(0);
            auto task = self->session_->uploadTaskWithRequest(
                authorized, body,
                [self, taskIdentifier, completion, refused](const std::optional<Data>& data,
                                                            const std::optional<HTTPURLResponse>& response,
                                                            const std::optional<Error>& error) {
                    self->progress_->forget(*taskIdentifier);
                    if (error || !response)
                        return completion(std::nullopt, "",
                                          DBRequestError::fromTransfer(error.value_or(Error{"No answer"})));
                    if (refused(*response)) return;
                    completion(response, data ? stringFromData(*data) : "", std::nullopt);
                });
            *taskIdentifier = task->taskIdentifier();
            self->progress_->track(*taskIdentifier, progress, bytesBefore);
            task->resume();
        },
        [completion](const DBRequestError& error) { completion(std::nullopt, "", error); });
}

// -- routes --

void DBUserClient::listFolder(const std::string& path, ListFolderCompletion completion) {
    nlohmann::ordered_json argument = {{"path", path}};
    auto listing = std::make_shared<ListingCount>();
    sendRPC(
        "files/list_folder", argument,
        [completion, listing](const std::optional<HTTPURLResponse>& response, const std::string& body,
                              const std::optional<DBRequestError>& error) {
            if (error) return completion(std::nullopt, error);
            if (!isSuccessStatus(response->statusCode()))
                return completion(std::nullopt, DBRequestError::fromAnswer(response->statusCode(), body));
            const auto answer = parseStoredObject(body);
            const auto entries = answer ? answer->find("entries") : nlohmann::json::const_iterator();
            if (!answer || entries == answer->end() || !entries->is_array())
                return completion(std::nullopt, DBRequestError::malformedAnswer("no list of entries"));
            if (!listing->addPage(body.size(), entries->size()))
                return completion(std::nullopt, DBRequestError::fromTransfer(listing->passedError()));
            ListFolderResult result;
            for (const auto& entry : *entries)
                if (auto metadata = DBMetadata::fromJSON(entry))
                    result.entries.push_back(std::move(*metadata));
            if (const auto cursor = answer->find("cursor"); cursor != answer->end() && cursor->is_string())
                result.cursor = cursor->get<std::string>();
            if (const auto more = answer->find("has_more"); more != answer->end() && more->is_boolean())
                result.hasMore = more->get<bool>();
            completion(std::move(result), std::nullopt);
        },
        listing);
}

struct DBUserClient::UploadSession {
    std::string filePath;
    std::int64_t length = 0;
    nlohmann::ordered_json commit;
    std::shared_ptr<NSProgress> progress;
    MetadataCompletion completion;
    std::string sessionID; // "" until start has answered
    std::int64_t offset = 0;
};

std::shared_ptr<NSProgress> DBUserClient::upload(const std::string& path, DBWriteMode mode, bool autorename,
                                                 bool mute, const URL& fileURL,
                                                 MetadataCompletion completion) {
    auto progress = NSProgress::progressWithTotalUnitCount(0);
    nlohmann::ordered_json commit = {{"path", path},
                                     {"mode", mode == DBWriteMode::overwrite ? "overwrite" : "add"},
                                     {"autorename", autorename},
                                     {"mute", mute},
                                     {"strict_conflict", false}};
    if (!holdsOnlyUTF8(commit)) {
        deliverDropbox(completion, std::optional<DBMetadata>(), notUTF8());
        return progress;
    }
    const std::string filePath = fileURL.path();
    std::error_code problem;
    const auto length = std::filesystem::file_size(filePath, problem);
    if (!problem && static_cast<std::int64_t>(length) > configuration_.uploadRequestLimit) {
        progress->setTotalUnitCount(static_cast<std::int64_t>(length));
        continueUploadSession(std::make_shared<UploadSession>(
            UploadSession{filePath, static_cast<std::int64_t>(length), std::move(commit), progress,
                          std::move(completion), "", 0}));
        return progress;
    }
    // A file that cannot be read fails when its body is opened, with the reason.
    sendContent("files/upload", commit, HTTPBody::fromFile(filePath), progress, 0,
                [completion](const std::optional<HTTPURLResponse>& response, const std::string& body,
                             const std::optional<DBRequestError>& error) {
                    finishWithMetadata(completion, response, body, error);
                });
    return progress;
}

void DBUserClient::continueUploadSession(const std::shared_ptr<UploadSession>& session) {
    const std::int64_t chunkBytes = std::max<std::int64_t>(
        1, std::min(configuration_.uploadSessionChunkBytes, configuration_.uploadRequestLimit));
    const std::int64_t remaining = session->length - session->offset;
    std::string route;
    nlohmann::ordered_json argument;
    const std::int64_t sent = std::min(chunkBytes, remaining);
    const nlohmann::ordered_json cursor = {{"session_id", session->sessionID}, {"offset", session->offset}};
    if (session->sessionID.empty()) {
        route = "files/upload_session/start";
        argument = {{"close", false}};
    } else if (remaining <= chunkBytes) {
        route = "files/upload_session/finish";
        argument = {{"cursor", cursor}, {"commit", session->commit}};
    } else {
        route = "files/upload_session/append_v2";
        argument = {{"cursor", cursor}, {"close", false}};
    }
    const bool last = route == "files/upload_session/finish";
    auto self = shared_from_this();
    sendContent(route, argument, HTTPBody::fromFileRange(session->filePath, session->offset, sent),
                session->progress, session->offset,
                [self, session, sent, last](const std::optional<HTTPURLResponse>& response,
                                            const std::string& body,
                                            const std::optional<DBRequestError>& error) {
                    if (last || error || !isSuccessStatus(response->statusCode()))
                        return finishWithMetadata(session->completion, response, body, error);
                    if (session->sessionID.empty()) {
                        const auto answer = parseStoredObject(body);
                        const auto identifier =
                            answer ? answer->find("session_id") : nlohmann::json::const_iterator();
                        if (!answer || identifier == answer->end() || !identifier->is_string() ||
                            identifier->get_ref<const std::string&>().empty())
                            return session->completion(std::nullopt,
                                                       DBRequestError::malformedAnswer("no upload session"));
                        session->sessionID = identifier->get<std::string>();
                    }
                    session->offset += sent;
                    self->continueUploadSession(session);
                });
}

namespace {

// A download's metadata comes in a header, as JSON.
std::optional<DBMetadata> metadataOfDownload(const HTTPURLResponse& response) {
    const auto result = response.valueForHTTPHeaderField("Dropbox-API-Result");
    const auto answer = result ? parseStoredObject(*result) : std::nullopt;
    return answer ? DBMetadata::fromJSON(*answer) : std::nullopt;
}

} // namespace

std::shared_ptr<NSProgress> DBUserClient::download(const std::string& path, DownloadCompletion completion,
                                                   const std::string& localFolder) {
    auto progress = NSProgress::progressWithTotalUnitCount(0);
    auto request = contentRequest("files/download", nlohmann::ordered_json{{"path", path}});
    if (!request) {
        deliverDropbox(completion, std::optional<DBMetadata>(), std::optional<URL>(), notUTF8());
        return progress;
    }
    auto self = shared_from_this();
    sendAuthorized(
        *request,
        [self, progress, completion, localFolder](const URLRequest& authorized, Exchange::Refused refused) {
            auto taskIdentifier = std::make_shared<std::uint64_t>(0);
            auto task = self->session_->downloadTaskWithRequest(
                authorized,
                [self, taskIdentifier, completion, refused](const std::optional<URL>& location,
                                                            const std::optional<HTTPURLResponse>& response,
                                                            const std::optional<Error>& error) {
                    self->progress_->forget(*taskIdentifier);
                    if (error || !response || !location)
                        return completion(std::nullopt, std::nullopt,
                                          DBRequestError::fromTransfer(error.value_or(Error{"No answer"})));
                    if (refused(*response)) return;
                    if (!isSuccessStatus(response->statusCode()))
                        return completion(std::nullopt, std::nullopt,
                                          DBRequestError::fromAnswer(response->statusCode(),
                                                                     takeErrorBodyOfFile(location->path())));
                    auto metadata = metadataOfDownload(*response);
                    if (!metadata)
                        return completion(std::nullopt, std::nullopt,
                                          DBRequestError::malformedAnswer("no metadata"));
                    completion(std::move(metadata), location, std::nullopt);
                });
            task->setTemporaryDirectory(localFolder);
            // The file's size is declared in its metadata, before its body.
            task->setDeclaredBodyBytesOfResponse([](const HTTPURLResponse& response) {
                const auto metadata = metadataOfDownload(response);
                return metadata ? metadata->size : std::nullopt;
            });
            *taskIdentifier = task->taskIdentifier();
            self->progress_->track(*taskIdentifier, progress);
            task->resume();
        },
        [completion](const DBRequestError& error) { completion(std::nullopt, std::nullopt, error); });
    return progress;
}

void DBUserClient::createFolder(const std::string& path, bool autorename, MetadataCompletion completion) {
    sendForMetadata("files/create_folder_v2", {{"path", path}, {"autorename", autorename}},
                    std::move(completion));
}

void DBUserClient::move(const std::string& fromPath, const std::string& toPath, bool autorename,
                        MetadataCompletion completion) {
    sendForMetadata("files/move_v2",
                    {{"from_path", fromPath},
                     {"to_path", toPath},
                     {"allow_shared_folder", false},
                     {"autorename", autorename},
                     {"allow_ownership_transfer", false}},
                    std::move(completion));
}

void DBUserClient::deleteItem(const std::string& path, MetadataCompletion completion) {
    sendForMetadata("files/delete_v2", {{"path", path}}, std::move(completion));
}
