#include "platform/kits/drive/DriveService.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/ServiceAnswer.h"
#include "platform/foundation/TransientFileName.h"
#include "platform/kits/ListingLimit.h"
#include "platform/kits/drive/DriveErrorAnswer.h"
#include "platform/kits/drive/DriveTransferProgress.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/MultipartFormWriter.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

namespace {

Error malformedAnswer(int statusCode) {
    return Error{"The Drive service's answer cannot be read", statusCode};
}

// Busy or failing for a moment: worth another attempt.
bool isPassingFailure(int statusCode) {
    return statusCode == 429 || (statusCode >= 500 && statusCode <= 599);
}

constexpr int maximumAttempts = 3;

struct Target {
    std::string method;
    std::string address;
};

// uploadType: how a query with content sends it ("multipart" or "resumable").
Target targetOf(const std::string& baseURL, const DriveQuery& query,
                const std::string& uploadType = "multipart") {
    const std::string files = baseURL + "/drive/v3/files";
    const std::string uploads = baseURL + "/upload/drive/v3/files";
    const std::string item = "/" + percentEncoded(query.fileId);
    std::vector<URLQueryItem> parameters;
    Target target{"GET", ""};
    const bool upload = query.uploadParameters.has_value();
    switch (query.kind) {
    case DriveQuery::Kind::filesList:
        target.address = files;
        if (!query.q.empty()) parameters.push_back({"q", query.q});
        if (!query.pageToken.empty()) parameters.push_back({"pageToken", query.pageToken});
        break;
    case DriveQuery::Kind::filesCreate:
        target.method = "POST";
        target.address = upload ? uploads : files;
        break;
    case DriveQuery::Kind::filesUpdate:
        target.method = "PATCH";
        target.address = (upload ? uploads : files) + item;
        break;
    case DriveQuery::Kind::filesDelete:
        target.method = "DELETE";
        target.address = files + item;
        break;
    case DriveQuery::Kind::filesGetMedia:
        target.address = files + item;
        parameters.push_back({"alt", "media"});
        break;
    }
    if (upload) parameters.insert(parameters.begin(), {"uploadType", uploadType});
    if (!query.fields.empty()) parameters.push_back({"fields", query.fields});
    if (!parameters.empty()) target.address += "?" + queryFromItems(parameters);
    return target;
}

} // namespace

struct DriveService::Exchange {
    DriveQuery query;
    Completion completion;
    std::shared_ptr<DriveServiceTicket> ticket;
    std::shared_ptr<GIDAuthorizer> authorizer;
    std::shared_ptr<URLSession> session;
    URLRequest request{URL::URLWithString("")};
    HTTPBody body;
    bool retryEnabled = false;
    int attempt = 1;
    bool fetchesNextPages = false;
    std::vector<DriveFile> gathered;
    bool gatheredAnyList = false;
    std::set<std::string> pageTokensSeen;
    // A listing's pages, counted against the listing cap.
    ListingCount listing;
    // A resumable upload: its session's address once the service has made it.
    bool resumable = false;
    std::optional<std::string> sessionAddress;
};

namespace {

// The length of a file to upload; none when it cannot be read.
std::optional<std::uintmax_t> readableFileLength(const std::string& path) {
    std::error_code problem;
    const bool regular = std::filesystem::is_regular_file(path, problem);
    const auto length = regular ? std::filesystem::file_size(path, problem) : 0;
    if (!regular || problem || !std::ifstream(path, std::ios::binary)) return std::nullopt;
    return length;
}

} // namespace

DriveService::DriveService(std::string baseURL)
    : baseURL_(std::move(baseURL)), progress_(std::make_shared<DriveTransferProgress>()),
      session_(URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(),
                                                    progress_)) {}

DriveService::~DriveService() = default;

std::shared_ptr<DriveServiceTicket> DriveService::executeQuery(const DriveQuery& query,
                                                               Completion completion) {
    auto exchange = std::make_shared<Exchange>();
    exchange->query = query;
    exchange->completion = std::move(completion);
    exchange->ticket = std::make_shared<DriveServiceTicket>();
    exchange->authorizer = authorizer;
    exchange->session = session_;
    exchange->retryEnabled = retryEnabled;
    exchange->fetchesNextPages = shouldFetchNextPages && query.kind == DriveQuery::Kind::filesList;
    if (!query.pageToken.empty()) exchange->pageTokensSeen.insert(query.pageToken);

    const bool upload = query.uploadParameters.has_value();
    if (upload) {
        const auto length = readableFileLength(query.uploadParameters->filePath);
        if (length && *length > resumableUploadThreshold) {
            startResumableUpload(exchange, *length);
            return exchange->ticket;
        }
    }
    const auto [method, address] = targetOf(baseURL_, query);
    URLRequest request(URL::URLWithString(address));
    request.httpMethod = method;
    const bool sendsMetadata =
        query.kind == DriveQuery::Kind::filesCreate || query.kind == DriveQuery::Kind::filesUpdate;
    if (sendsMetadata && !upload) {
        request.setValue("application/json", "Content-Type");
        exchange->body = HTTPBody::fromData(dataFromString(
            query.file.metadataJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    } else if (upload) {
        const std::string& path = query.uploadParameters->filePath;
        std::error_code problem;
        const bool regular = std::filesystem::is_regular_file(path, problem);
        const auto length = regular ? std::filesystem::file_size(path, problem) : 0;
        if (!regular || problem || !std::ifstream(path, std::ios::binary)) {
            finish(exchange, std::monostate{}, Error{"Cannot read " + path, 0});
            return exchange->ticket;
        }
        MultipartFormWriter writer("quorvane-");
        (void)writer.appendPart({{"Content-Type", "application/json; charset=UTF-8"}},
                                dataFromString(query.file.metadataJSON().dump(
                                    -1, ' ', false, nlohmann::json::error_handler_t::replace)));
        // The MIME type may come from a file's name: one that could break the part's header is refused.
        if (auto part = writer.appendFilePart({{"Content-Type", query.uploadParameters->mimeType}}, path);
            !part) {
            finish(exchange, std::monostate{}, part.error());
            return exchange->ticket;
        }
        request.setValue(writer.contentType("related"), "Content-Type");
        exchange->body = writer.body();
        exchange->ticket->setUploadProgressBlock(uploadProgressBlock, writer.bytesBeforeFirstFile(), length);
    }
    if (query.kind == DriveQuery::Kind::filesGetMedia && !query.downloadFolder.empty()) {
        auto configuration = URLSessionConfiguration::defaultSessionConfiguration();
        configuration.downloadDirectory = query.downloadFolder;
        exchange->session = URLSession::sessionWithConfiguration(configuration, progress_);
    }
    exchange->request = std::move(request);
    send(exchange);
    return exchange->ticket;
}

void DriveService::startResumableUpload(const std::shared_ptr<Exchange>& exchange, std::uintmax_t length) {
    const DriveQuery& query = exchange->query;
    URLRequest request(URL::URLWithString(targetOf(baseURL_, query, "resumable").address));
    request.httpMethod = targetOf(baseURL_, query).method;
    // The session is told what the file will be; the PUT to its address sends it.
    request.setValue("application/json; charset=UTF-8", "Content-Type");
    request.setValue(query.uploadParameters->mimeType, "X-Upload-Content-Type");
    request.setValue(std::to_string(length), "X-Upload-Content-Length");
    exchange->body = HTTPBody::fromData(dataFromString(
        query.file.metadataJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    exchange->resumable = true;
    exchange->ticket->setUploadProgressBlock(uploadProgressBlock, 0, length);
    exchange->request = std::move(request);
    send(exchange);
}

bool DriveService::sendToSession(const std::shared_ptr<Exchange>& exchange, const HTTPURLResponse& response) {
    // The bearer token goes with the file, so the session must be below the service's own upload address.
    const auto location = response.valueForHTTPHeaderField("Location");
    if (!location || !location->starts_with(baseURL_ + "/upload/drive/v3/files")) return false;
    exchange->sessionAddress = *location;
    URLRequest request(URL::URLWithString(*location));
    request.httpMethod = "PUT";
    request.setValue(exchange->query.uploadParameters->mimeType, "Content-Type");
    exchange->request = std::move(request);
    exchange->body = HTTPBody::fromFile(exchange->query.uploadParameters->filePath);
    exchange->attempt = 1;
    send(exchange);
    return true;
}

void DriveService::send(const std::shared_ptr<Exchange>& exchange) {
    if (!exchange->authorizer) {
        finish(exchange, std::monostate{}, Error{"Not signed in to Google", 401});
        return;
    }
    if (exchange->query.kind == DriveQuery::Kind::filesList) exchange->listing.limitAnswer(exchange->request);
    auto self = shared_from_this();
    exchange->authorizer->exchangeWith({baseURL_})
        .send(
            exchange->request,
            [self, exchange](const URLRequest& request, const AuthorizedExchange<Error>::Refused& refused) {
                self->start(exchange, request, refused);
            },
            [self, exchange](const std::optional<Error>& error) {
                self->finish(exchange, std::monostate{}, error.value_or(GIDAuthorizer::notSignedIn()));
            });
}

void DriveService::start(const std::shared_ptr<Exchange>& exchange, const URLRequest& request,
                         const AuthorizedExchange<Error>::Refused& refused) {
    auto self = shared_from_this();
    auto taskIdentifier = std::make_shared<std::uint64_t>(0);
    std::shared_ptr<URLSessionTask> task;
    if (exchange->query.kind == DriveQuery::Kind::filesGetMedia) {
        auto download = exchange->session->downloadTaskWithRequest(
            request, [self, exchange, refused, taskIdentifier](const std::optional<URL>& location,
                                                               const std::optional<HTTPURLResponse>& response,
                                                               const std::optional<Error>& error) {
                self->progress_->forget(*taskIdentifier);
                if (error || !response || !location)
                    return self->finish(exchange, std::monostate{}, error.value_or(Error{"No answer", 0}));
                if (refused(*response)) return;
                const int status = response->statusCode();
                if (self->retryLater(exchange, status)) return;
                if (!isSuccessStatus(status))
                    return self->finish(exchange, std::monostate{},
                                        errorFromDriveAnswer(status, takeErrorBodyOfFile(location->path())));
                // Kept under a name of its own until the completion on the main queue has moved it away.
                const std::string kept = stringByDeletingLastPathComponent(location->path()) + "/" +
                                         transientFileName(TransientRoad::driveMedia);
                if (::rename(location->path().c_str(), kept.c_str()) != 0)
                    return self->finish(
                        exchange, std::monostate{},
                        Error{"Cannot keep the download: " + std::string(std::strerror(errno)), errno});
                DispatchQueue::main().async([self, exchange, kept] {
                    exchange->completion(exchange->ticket, DriveMediaFile{kept}, std::nullopt);
                    ::unlink(kept.c_str());
                });
            });
        download->setDeclaredBodyBytes(exchange->query.declaredBytes);
        task = download;
    } else {
        const auto handle = [self, exchange, refused,
                             taskIdentifier](const std::optional<Data>& data,
                                             const std::optional<HTTPURLResponse>& response,
                                             const std::optional<Error>& error) {
            self->progress_->forget(*taskIdentifier);
            const bool listing = exchange->query.kind == DriveQuery::Kind::filesList;
            if (error && listing)
                return self->finish(exchange, std::monostate{}, exchange->listing.answerFailure(*error));
            if (error || !response)
                return self->finish(exchange, std::monostate{}, error.value_or(Error{"No answer", 0}));
            if (refused(*response)) return;
            const int status = response->statusCode();
            if (self->retryLater(exchange, status)) return;
            const std::string body = data ? stringFromData(*data) : "";
            if (!isSuccessStatus(status))
                return self->finish(exchange, std::monostate{}, errorFromDriveAnswer(status, body));
            if (exchange->resumable && !exchange->sessionAddress) {
                if (!self->sendToSession(exchange, *response))
                    self->finish(exchange, std::monostate{}, malformedAnswer(status));
                return;
            }
            if (exchange->query.kind == DriveQuery::Kind::filesDelete)
                return self->finish(exchange, std::monostate{}, std::nullopt);
            const auto answer = readJSON(body);
            if (exchange->query.kind == DriveQuery::Kind::filesList) {
                auto list = answer ? DriveFileList::fromJSON(*answer) : std::nullopt;
                if (!list) return self->finish(exchange, std::monostate{}, malformedAnswer(status));
                if (!exchange->listing.addPage(body.size(), list->files ? list->files->size() : 0))
                    return self->finish(exchange, std::monostate{}, exchange->listing.passedError());
                if (exchange->fetchesNextPages) return self->gather(exchange, std::move(*list));
                return self->finish(exchange, std::move(*list), std::nullopt);
            }
            auto file = answer ? DriveFile::fromJSON(*answer) : std::nullopt;
            if (!file) return self->finish(exchange, std::monostate{}, malformedAnswer(status));
            self->finish(exchange, std::move(*file), std::nullopt);
        };
        if (exchange->body.segments().empty() && request.httpMethod == "GET")
            task = exchange->session->dataTaskWithRequest(request, handle);
        else
            task = exchange->session->uploadTaskWithRequest(request, exchange->body, handle);
    }
    *taskIdentifier = task->taskIdentifier();
    // A resumable upload's first request sends the metadata only; the file's bytes are the PUT's.
    if (!exchange->resumable || exchange->sessionAddress) progress_->track(*taskIdentifier, exchange->ticket);
    exchange->ticket->setTask(task);
    task->resume();
}

bool DriveService::retryLater(const std::shared_ptr<Exchange>& exchange, int statusCode) {
    if (!exchange->retryEnabled || !isPassingFailure(statusCode) || exchange->attempt >= maximumAttempts)
        return false;
    const TimeInterval wait = exchange->attempt == 1 ? 1 : 2;
    ++exchange->attempt;
    // Whichever comes first, the end of the wait or a cancellation, decides.
    auto waiting = std::make_shared<std::atomic<bool>>(true);
    exchange->ticket->setWaitCancellation([self = shared_from_this(), exchange, waiting] {
        if (waiting->exchange(false))
            self->finish(exchange, std::monostate{},
                         urlError(URLErrorCode::cancelled, "The transfer was cancelled"));
    });
    DispatchQueue::main().asyncAfter(wait, [self = shared_from_this(), exchange, waiting] {
        if (!waiting->exchange(false)) return;
        exchange->ticket->setWaitCancellation(nullptr);
        self->send(exchange);
    });
    return true;
}

void DriveService::gather(const std::shared_ptr<Exchange>& exchange, DriveFileList page) {
    if (page.files) {
        exchange->gatheredAnyList = true;
        std::move(page.files->begin(), page.files->end(), std::back_inserter(exchange->gathered));
    }
    if (!page.nextPageToken) {
        DriveFileList list;
        if (exchange->gatheredAnyList) list.files = std::move(exchange->gathered);
        return finish(exchange, std::move(list), std::nullopt);
    }
    // A token seen before would list the same pages again, for ever.
    if (!exchange->pageTokensSeen.insert(*page.nextPageToken).second)
        return finish(exchange, std::monostate{}, Error{"The Drive service repeated a page token", 0});
    exchange->query.pageToken = *page.nextPageToken;
    exchange->request = URLRequest(URL::URLWithString(targetOf(baseURL_, exchange->query).address));
    exchange->attempt = 1;
    send(exchange);
}

void DriveService::finish(const std::shared_ptr<Exchange>& exchange, DriveQueryResult result,
                          std::optional<Error> error) {
    DispatchQueue::main().async([self = shared_from_this(), exchange, result = std::move(result), error] {
        exchange->completion(exchange->ticket, result, error);
    });
}
