/*
 * Runs a fake Dropbox on three local HTTP servers that share one State behind a shared_ptr: a web
 * host for the OAuth authorize redirect, an API host for tokens and file RPC routes, and a content
 * host for uploads and downloads. State keeps entries by lowercased path, with a list of those
 * paths in creation order, plus OAuth grants, tokens, upload sessions and switches that tests flip
 * to refuse consent, break listings, slow uploads or cap request size. Every route locks State's
 * mutex, checks the bearer token and the route's argument, then answers JSON errors of the shape
 * error_summary plus a tagged error union. makeUploadServer builds a separate content host with
 * its own State.
 */
#include "support/cloud/FakeDropbox.h"

#include "support/cloud/FakeOAuthTexts.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

namespace {

using Json = nlohmann::json;

// Every file reports this one fixed time as both its client and its server modification time.
const std::string modifiedTime = "2024-03-01T12:30:05Z";

// Lowercases byte by byte with std::tolower. Keys of State::files use this form, so path lookups
// ignore case.
std::string lowercasedPath(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char symbol) { return static_cast<char>(std::tolower(symbol)); });
    return text;
}

// The parent of "/a/b" is "/a". For "/a", and for a text with no slash, it is "", which names the
// root.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    // For "/a/b.txt" gives "b.txt". Without a slash, rfind gives npos and npos + 1 wraps to 0, so
    // the whole text comes back.
    return path.substr(path.rfind('/') + 1);
}

// A path the service accepts: "/" then names, none empty, no slash at the end.
bool isValidPath(const std::string& path) {
    // Rejects "", "/" and "/a/", and any empty name through "//". Other characters, "." included,
    // are not checked.
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
    return path.find("//") == std::string::npos;
}

void answerJSON(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

// Unlike route errors, bad input is answered in plain text, naming the route and the problem.
void answerBadInput(httplib::Response& response, const std::string& route, const std::string& problem) {
    response.status = 400;
    response.set_content("Error in call to API function \"" + route + "\": " + problem,
                         "text/plain; charset=utf-8");
}

// A 409 with the route's error union: {".tag": tag, tag: {".tag": kind}}.
void answerRouteError(httplib::Response& response, const std::string& tag, const std::string& kind) {
    // For tag "path" and kind "not_found": summary "path/not_found/.." and error
    // {".tag":"path","path":{".tag":"not_found"}}.
    answerJSON(
        response, 409,
        {{"error_summary", tag + "/" + kind + "/.."}, {"error", {{".tag", tag}, {tag, {{".tag", kind}}}}}});
}

std::optional<std::string> stringMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    // A missing member and a non-string member both give nullopt, so a numeric path counts as
    // absent.
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

} // namespace

// Shared by the constructor's route lambdas and FakeDropbox's test functions; every use of its
// members shown here holds mutex.
struct FakeDropbox::State {
    struct Stored {
        Entry entry;
        std::string id;
        std::size_t size = 0; // the content's, or the bytes counted for it
    };
    struct UploadSession {
        std::string content;
        // Counts the bytes of each request, even when the content itself is not kept.
        std::size_t received = 0;
        bool closed = false;
    };
    mutable std::mutex mutex;
    std::map<std::string, Stored> files; // by lower-case path
    // Listings walk this list, so entries come back in creation order rather than map order.
    std::vector<std::string> order;      // lower-case paths in the order they were made
    int nextID = 1;
    struct Grant {
        std::string challenge;
        std::string redirect;
    };
    // Each authorization code maps to the PKCE challenge and redirect it was issued for.
    std::map<std::string, Grant> codes;
    std::set<std::string> accessTokens;
    std::set<std::string> expiredTokens;
    std::set<std::string> refreshTokens;
    // Every access and refresh token handed out, in order, for tokensGiven.
    std::vector<std::string> given;
    std::size_t revokes = 0;
    AuthorizationAnswer authorization = AuthorizationAnswer::consent;
    // When set, list_folder answers this JSON text as its entries instead of the stored children.
    std::optional<std::string> listingEntries;
    ListingFault listingFault = ListingFault::none;
    // Seconds that each files/upload waits before it is handled.
    double uploadHold = 0;
    int uploadsNow = 0;
    // The highest number of files/upload requests seen waiting at once.
    int mostUploads = 0;
    std::size_t uploadRequestLimit = 150'000'000;
    std::map<std::string, UploadSession> sessions;

    std::pair<std::string, std::string> issueTokens() {
        // Both tokens go into the valid sets and into given, the access token first.
        const std::string access = "sl.fake" + fakeRandomText(24);
        const std::string refresh = "rt.fake" + fakeRandomText(24);
        accessTokens.insert(access);
        refreshTokens.insert(refresh);
        given.push_back(access);
        given.push_back(refresh);
        return {access, refresh};
    }
    bool isFolder(const std::string& path) const {
        // The empty path is the root and always counts as a folder.
        if (path.empty()) return true;
        const auto found = files.find(lowercasedPath(path));
        return found != files.end() && found->second.entry.isFolder;
    }
    void put(const std::string& path, bool folder, const std::string& content,
             std::optional<std::size_t> countedSize = std::nullopt) {
        const std::string parent = parentOf(path);
        // Creates missing ancestors as folders first, recursively. So put("/a/b/c.txt") also makes
        // "/a" and "/a/b", which come before the file in order.
        if (!parent.empty() && !files.count(lowercasedPath(parent))) put(parent, true, "");
        const std::string key = lowercasedPath(path);
        // Rewriting an existing path keeps its id and its place in order, but takes the new
        // display casing, kind and content.
        if (!files.count(key)) order.push_back(key);
        auto& stored = files[key];
        if (stored.id.empty()) stored.id = "id:fake" + std::to_string(nextID++);
        stored.entry = Entry{path, folder, content};
        // countedSize lets the stored size differ from content, for bodies that are only counted.
        stored.size = countedSize.value_or(content.size());
    }
    void removeTree(const std::string& key) {
        for (auto at = files.begin(); at != files.end();) {
            // Matches the key and every key under it by the "key/" prefix, so removing "/a" leaves
            // "/ab". Each removal also scans order.
            if (at->first == key || at->first.starts_with(key + "/")) {
                order.erase(std::remove(order.begin(), order.end(), at->first), order.end());
                at = files.erase(at);
            } else {
                ++at;
            }
        }
    }
    Json metadata(const Stored& stored) const {
        const auto& entry = stored.entry;
        Json item = {{".tag", entry.isFolder ? "folder" : "file"},
                     {"name", nameOf(entry.pathDisplay)},
                     {"path_lower", lowercasedPath(entry.pathDisplay)},
                     {"path_display", entry.pathDisplay},
                     {"id", stored.id}};
        // Folders carry only tag, name, paths and id; files add the fixed times, a fixed rev, size
        // and is_downloadable.
        if (!entry.isFolder) {
            item["client_modified"] = modifiedTime;
            item["server_modified"] = modifiedTime;
            item["rev"] = "a1c10ce0dd78";
            item["size"] = stored.size;
            item["is_downloadable"] = true;
        }
        return item;
    }
    // The bearer token's standing: "" when valid, else the error tag.
    std::string tokenProblem(const RecordedRequest& request) const {
        const std::string authorization = request.header("Authorization");
        if (!authorization.starts_with("Bearer ")) return "missing_authentication";
        // 7 is the length of "Bearer ".
        const std::string token = authorization.substr(7);
        // Expired is tested before valid, because expireAccessTokens marks tokens without removing
        // them from accessTokens.
        if (expiredTokens.count(token)) return "expired_access_token";
        if (!accessTokens.count(token)) return "invalid_access_token";
        return "";
    }
};

namespace {

// Checks the bearer token; answers 401 and returns false when it does not hold.
bool authorized(FakeDropbox::State& state, const RecordedRequest& request, httplib::Response& response) {
    const std::string problem = state.tokenProblem(request);
    if (problem.empty()) return true;
    // E.g. for an expired token the summary is "expired_access_token/" and the error is
    // {".tag":"expired_access_token"}.
    answerJSON(response, 401, {{"error_summary", problem + "/"}, {"error", {{".tag", problem}}}});
    return false;
}

// The JSON object of an RPC route's body; answers 400 and returns none when there is none.
std::optional<Json> rpcArgument(const RecordedRequest& request, const std::string& route,
                                httplib::Response& response) {
    if (!request.header("Content-Type").starts_with("application/json")) {
        answerBadInput(response, route, "Bad HTTP \"Content-Type\" header. Expecting \"application/json\".");
        return std::nullopt;
    }
    // Parsing with exceptions off gives a discarded value for bad JSON. Arrays and scalars are
    // refused as well.
    auto argument = Json::parse(request.body, nullptr, false);
    if (argument.is_discarded() || !argument.is_object()) {
        answerBadInput(response, route, "request body: could not decode input as JSON");
        return std::nullopt;
    }
    return argument;
}

// The Dropbox-API-Arg object of a content route; answers 400 and returns none when there is none.
std::optional<Json> headerArgument(const RecordedRequest& request, const std::string& route,
                                   httplib::Response& response) {
    const std::string text = request.header("Dropbox-API-Arg");
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x7F; });
    auto argument = ascii ? Json::parse(text, nullptr, false) : Json();
    if (!ascii || argument.is_discarded() || !argument.is_object()) {
        answerBadInput(response, route, "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON");
        return std::nullopt;
    }
    return argument;
}

// The bytes of an upload request: kept, or only counted (a benchmark's host).
struct UploadBody {
    // Refers into the request, so it must not outlive it. length is bodyLength, which can exceed
    // bytes.size() when bodies are only counted.
    const std::string& bytes;
    std::size_t length;
};

UploadBody uploadBodyOf(const RecordedRequest& request) {
    return UploadBody{request.body, request.bodyLength};
}

// The write mode of a commit ("add", "overwrite"), as a tag alone or as a union.
std::string writeModeOf(const Json& argument) {
    const auto found = argument.find("mode");
    // A missing mode means "add". A union without a string tag, or any other JSON type, gives "",
    // which commitUpload treats like add.
    if (found == argument.end()) return "add";
    if (found->is_string()) return found->get<std::string>();
    if (found->is_object()) return stringMember(*found, ".tag").value_or("");
    return "";
}

// Writes a file as files/upload and upload_session/finish do, and answers its metadata or the route's error.
void commitUpload(FakeDropbox::State& state, const std::string& route, const Json& commit,
                  const std::string& content, std::size_t size, httplib::Response& response) {
    const auto path = stringMember(commit, "path");
    if (!path || !isValidPath(*path))
        return answerBadInput(response, route,
                              "HTTP header \"Dropbox-API-Arg\": path: did not match pattern");
    const std::string mode = writeModeOf(commit);
    const bool autorename = commit.value("autorename", false);
    std::string target = *path;
    // An existing path blocks every mode except "overwrite".
    if (state.files.count(lowercasedPath(target)) && mode != "overwrite") {
        if (!autorename) return answerRouteError(response, "path", "conflict");
        // Autorename inserts " (n)" before the last dot, trying 1, 2 and so on until the path is
        // free: "/a/b.txt" becomes "/a/b (1).txt".
        const auto dot = path->rfind('.');
        const std::string stem = dot == std::string::npos ? *path : path->substr(0, dot);
        const std::string extension = dot == std::string::npos ? "" : path->substr(dot);
        for (int number = 1; state.files.count(lowercasedPath(target)); ++number)
            target = stem + " (" + std::to_string(number) + ")" + extension;
    }
    // The autorename loop always ends on a free path, so this only refuses an overwrite that
    // targets a folder.
    if (state.files.count(lowercasedPath(target)) && state.files.at(lowercasedPath(target)).entry.isFolder)
        return answerRouteError(response, "path", "conflict");
    // put creates missing parent folders, so an upload into a folder that does not exist succeeds.
    // The stored size is the counted length.
    state.put(target, false, content, size);
    answerJSON(response, 200, state.metadata(state.files.at(lowercasedPath(target))));
}

// The session a cursor names, checked as the service checks it; answers the route's error and returns none
// when the request cannot go on. lookupUnion: finish wraps the lookup error in "lookup_failed".
FakeDropbox::State::UploadSession* sessionOfCursor(FakeDropbox::State& state, const Json& argument,
                                                   bool lookupUnion, httplib::Response& response) {
    const auto cursor = argument.find("cursor");
    const auto identifier =
        cursor != argument.end() && cursor->is_object() ? stringMember(*cursor, "session_id") : std::nullopt;
    // When cursor is absent or not an object, identifier is none, and the check below stops before
    // it looks at offset.
    const auto offset = cursor != argument.end() && cursor->is_object() ? cursor->find("offset") : cursor;
    const auto refuse = [&](const Json& error, const std::string& tag) {
        const Json body = lookupUnion ? Json{{".tag", "lookup_failed"}, {"lookup_failed", error}} : error;
        answerJSON(response, 409,
                   {{"error_summary", (lookupUnion ? "lookup_failed/" : "") + tag + "/.."}, {"error", body}});
    };
    // Any malformed cursor answers 400, under one route name shared by append and finish.
    if (!identifier || offset == cursor->end() || !offset->is_number_unsigned()) {
        answerBadInput(response, "files/upload_session", "HTTP header \"Dropbox-API-Arg\": cursor: missing");
        return nullptr;
    }
    const auto found = state.sessions.find(*identifier);
    if (found == state.sessions.end()) {
        refuse({{".tag", "not_found"}}, "not_found");
        return nullptr;
    }
    if (found->second.closed) {
        refuse({{".tag", "closed"}}, "closed");
        return nullptr;
    }
    // The offset must equal the bytes received so far. E.g. after 8 bytes, an offset of 5 gets
    // incorrect_offset with correct_offset 8, so the client can resume.
    if (offset->get<std::size_t>() != found->second.received) {
        refuse({{".tag", "incorrect_offset"}, {"correct_offset", found->second.received}},
               "incorrect_offset");
        return nullptr;
    }
    // Points into state.sessions; it stays valid only while the lock is held and the entry is not
    // erased.
    return &found->second;
}

// The checks every upload request passes: the token, the content type, the argument, the body's length.
std::optional<Json> uploadArgument(FakeDropbox::State& state, const RecordedRequest& request,
                                   const std::string& route, httplib::Response& response) {
    if (!authorized(state, request, response)) return std::nullopt;
    if (request.header("Content-Type") != "application/octet-stream") {
        answerBadInput(response, route,
                       "Bad HTTP \"Content-Type\" header. Expecting \"application/octet-stream\".");
        return std::nullopt;
    }
    auto argument = headerArgument(request, route, response);
    if (!argument) return std::nullopt;
    // The limit is tested after the argument, so a bad header answers before payload_too_large. It
    // applies to each request, not to a whole session.
    if (request.bodyLength > state.uploadRequestLimit) {
        answerJSON(response, 409,
                   {{"error_summary", "payload_too_large/.."}, {"error", {{".tag", "payload_too_large"}}}});
        return std::nullopt;
    }
    return argument;
}

// Registers the content routes on any server for a given State, so FakeDropbox's content host and
// makeUploadServer's host run the same handlers.
void addContentRoutes(LocalHTTPServer& server, const std::shared_ptr<FakeDropbox::State>& state) {
    server.route("POST", "/2/files/upload",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     double hold = 0;
                     {
                         std::lock_guard lock(state->mutex);
                         hold = state->uploadHold;
                         // uploadsNow rises before the hold and falls after it, so mostUploads
                         // records how many uploads overlapped during their holds.
                         state->mostUploads = std::max(state->mostUploads, ++state->uploadsNow);
                     }
                     // Sleeps without the lock so concurrent uploads can overlap.
                     if (hold > 0) std::this_thread::sleep_for(std::chrono::duration<double>(hold));
                     std::lock_guard lock(state->mutex);
                     // The count falls before the checks, so a refused upload still leaves it
                     // balanced.
                     --state->uploadsNow;
                     const auto argument = uploadArgument(*state, request, "files/upload", response);
                     if (!argument) return;
                     const auto body = uploadBodyOf(request);
                     commitUpload(*state, "files/upload", *argument, body.bytes, body.length, response);
                 });

    server.route("POST", "/2/files/upload_session/start",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     std::lock_guard lock(state->mutex);
                     const auto argument =
                         uploadArgument(*state, request, "files/upload_session/start", response);
                     if (!argument) return;
                     const std::string identifier = "pid_upload_session:" + fakeRandomText(16);
                     const auto body = uploadBodyOf(request);
                     // The start body becomes the session's first bytes. With close set, any later
                     // append or finish on the session is refused as closed.
                     state->sessions[identifier] = FakeDropbox::State::UploadSession{
                         body.bytes, body.length, argument->value("close", false)};
                     answerJSON(response, 200, {{"session_id", identifier}});
                 });

    server.route("POST", "/2/files/upload_session/append_v2",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     std::lock_guard lock(state->mutex);
                     const auto argument =
                         uploadArgument(*state, request, "files/upload_session/append_v2", response);
                     if (!argument) return;
                     auto* session = sessionOfCursor(*state, *argument, false, response);
                     if (!session) return;
                     const auto body = uploadBodyOf(request);
                     // content grows by the kept bytes and received by the counted length, so with
                     // counted-only bodies received exceeds content.size().
                     session->content += body.bytes;
                     session->received += body.length;
                     // Each append replaces the flag; an absent close means false.
                     session->closed = argument->value("close", false);
                     response.status = 200;
                     response.set_content("null", "application/json");
                 });

    server.route("POST", "/2/files/upload_session/finish",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     std::lock_guard lock(state->mutex);
                     const auto argument =
                         uploadArgument(*state, request, "files/upload_session/finish", response);
                     if (!argument) return;
                     const auto commit = argument->find("commit");
                     if (commit == argument->end() || !commit->is_object())
                         return answerBadInput(response, "files/upload_session/finish",
                                               "HTTP header \"Dropbox-API-Arg\": commit: missing");
                     auto* session = sessionOfCursor(*state, *argument, true, response);
                     if (!session) return;
                     const auto body = uploadBodyOf(request);
                     session->content += body.bytes;
                     session->received += body.length;
                     // The session is moved out before it is erased so its content survives. The
                     // cursor's id was already checked present by sessionOfCursor.
                     const auto finished = std::move(*session);
                     state->sessions.erase(stringMember(argument->at("cursor"), "session_id").value_or(""));
                     // The session is gone even when the commit then fails on its path or a
                     // conflict.
                     commitUpload(*state, "files/upload_session/finish", *commit, finished.content,
                                  finished.received, response);
                 });

    server.route(
        "POST", "/2/files/download", [state](const RecordedRequest& request, httplib::Response& response) {
            std::lock_guard lock(state->mutex);
            if (!authorized(*state, request, response)) return;
            const auto argument = headerArgument(request, "files/download", response);
            if (!argument) return;
            const auto path = stringMember(*argument, "path");
            if (!path || !isValidPath(*path))
                return answerBadInput(response, "files/download",
                                      "HTTP header \"Dropbox-API-Arg\": path: did not match pattern");
            const auto found = state->files.find(lowercasedPath(*path));
            if (found == state->files.end()) return answerRouteError(response, "path", "not_found");
            if (found->second.entry.isFolder) return answerRouteError(response, "path", "not_file");
            response.status = 200;
            // The metadata goes in the Dropbox-API-Result header with non-ASCII escaped (dump's
            // ensure_ascii argument), since header values carry ASCII.
            response.set_header("Dropbox-API-Result", state->metadata(found->second).dump(-1, ' ', true));
            response.set_content(found->second.entry.content, "application/octet-stream");
        });
}
} // namespace

FakeDropbox::FakeDropbox()
    : state_(std::make_shared<State>()), web_(std::make_unique<LocalHTTPServer>()),
      api_(std::make_unique<LocalHTTPServer>()), content_(std::make_unique<LocalHTTPServer>()) {
    // The lambdas capture a copy of the shared pointer and the application value, never this.
    auto state = state_;
    const Application application = application_;

    web_->route("GET", "/oauth2/authorize",
                [state, application](const RecordedRequest& request, httplib::Response& response) {
                    const auto& query = request.queryItems;
                    auto value = [&query](const std::string& name) {
                        const auto found = query.find(name);
                        return found == query.end() ? std::string() : found->second;
                    };
                    const std::string redirect = value("redirect_uri");
                    // Every parameter must carry the exact value of a PKCE sign-in with offline
                    // access. Any mismatch answers 400 without redirecting.
                    if (value("client_id") != application.key || value("response_type") != "code" ||
                        redirect != application.redirectURI || value("code_challenge_method") != "S256" ||
                        value("code_challenge").empty() || value("token_access_type") != "offline" ||
                        value("state").empty()) {
                        response.status = 400;
                        response.set_content("Invalid authorization request", "text/plain");
                        return;
                    }
                    std::lock_guard lock(state->mutex);
                    // The client's state is percent-encoded before it goes back into the
                    // redirect's query.
                    const std::string stateText = httplib::detail::encode_query_param(value("state"));
                    if (state->authorization == AuthorizationAnswer::denial) {
                        response.status = 302;
                        response.set_header(
                            "Location",
                            redirect +
                                "?error=access_denied&error_description=The+user+chose+not+to+give+"
                                "your+app+access+to+their+Dropbox+account.&state=" +
                                stateText);
                        return;
                    }
                    const std::string code = "code" + fakeRandomText(16);
                    // The code remembers its challenge and redirect, which the token exchange
                    // compares.
                    state->codes[code] = State::Grant{value("code_challenge"), redirect};
                    response.status = 302;
                    response.set_header("Location", redirect + "?code=" + code + "&state=" + stateText);
                });

    api_->route(
        "POST", "/oauth2/token",
        [state, application](const RecordedRequest& request, httplib::Response& response) {
            const auto fields = fakeFormFields(request.body);
            auto refuse = [&response](const std::string& description) {
                answerJSON(response, 400, {{"error", "invalid_grant"}, {"error_description", description}});
            };
            std::lock_guard lock(state->mutex);
            // client_id is checked before the grant type, so an unknown client answers
            // invalid_client whatever else is sent.
            if (fakeField(fields, "client_id") != application.key) {
                answerJSON(response, 400,
                           {{"error", "invalid_client"}, {"error_description", "unknown client"}});
                return;
            }
            const std::string grant = fakeField(fields, "grant_type");
            if (grant == "authorization_code") {
                const auto found = state->codes.find(fakeField(fields, "code"));
                if (found == state->codes.end()) return refuse("code doesn't exist or has expired");
                const auto expected = found->second;
                // The code is erased before the redirect and verifier checks, so a failed exchange
                // still uses it up.
                state->codes.erase(found);
                if (fakeField(fields, "redirect_uri") != expected.redirect)
                    return refuse("redirect_uri mismatch");
                // fakeChallengeOf of the verifier must equal the challenge stored at
                // authorization.
                if (fakeChallengeOf(fakeField(fields, "code_verifier")) != expected.challenge)
                    return refuse("invalid code verifier");
                const auto [access, refresh] = state->issueTokens();
                answerJSON(response, 200,
                           {{"access_token", access},
                            {"token_type", "bearer"},
                            {"expires_in", 14400},
                            {"refresh_token", refresh},
                            {"scope", "files.content.read files.content.write"},
                            {"uid", "12345"},
                            {"account_id", "dbid:fakeaccount"}});
            } else if (grant == "refresh_token") {
                // A refresh keeps the refresh token valid and answers only a new access token.
                // Earlier access tokens stay valid too.
                if (!state->refreshTokens.count(fakeField(fields, "refresh_token")))
                    return refuse("refresh token is malformed");
                const std::string access = "sl.fake" + fakeRandomText(24);
                state->accessTokens.insert(access);
                state->given.push_back(access);
                answerJSON(response, 200,
                           {{"access_token", access}, {"token_type", "bearer"}, {"expires_in", 14400}});
            } else {
                answerJSON(response, 400, {{"error", "unsupported_grant_type"}});
            }
        });

    api_->route("POST", "/2/auth/token/revoke",
                [state](const RecordedRequest& request, httplib::Response& response) {
                    std::lock_guard lock(state->mutex);
                    if (!authorized(*state, request, response)) return;
                    // authorized has already confirmed a "Bearer " header, so substr(7) is the
                    // token. Only that access token is removed; refresh tokens keep working.
                    state->accessTokens.erase(request.header("Authorization").substr(7));
                    ++state->revokes;
                    response.status = 200;
                    response.set_content("null", "application/json");
                });

    api_->route(
        "POST", "/2/files/list_folder", [state](const RecordedRequest& request, httplib::Response& response) {
            std::lock_guard lock(state->mutex);
            if (!authorized(*state, request, response)) return;
            const auto argument = rpcArgument(request, "files/list_folder", response);
            if (!argument) return;
            const auto path = stringMember(*argument, "path");
            // The empty path names the root; any other path must be valid.
            if (!path || (!path->empty() && !isValidPath(*path)))
                return answerBadInput(response, "files/list_folder",
                                      "request body: path: 'path' did not match pattern");
            // Faults apply after the token and path checks but before the lookup, so they also
            // answer for folders that do not exist.
            if (state->listingFault == ListingFault::malformedJSON) {
                response.status = 200;
                // Deliberately cut-off JSON.
                response.set_content("{\"entries\": [{\".tag\": \"file\", \"name\": ", "application/json");
                return;
            }
            if (state->listingFault == ListingFault::wrongTypes) {
                answerJSON(response, 200,
                           {{"entries", {{"tag", "file"}}}, {"cursor", 7}, {"has_more", "no"}});
                return;
            }
            if (!path->empty() && !state->files.count(lowercasedPath(*path)))
                return answerRouteError(response, "path", "not_found");
            if (!state->isFolder(*path)) return answerRouteError(response, "path", "not_folder");
            Json entries = Json::array();
            // listingEntries is parsed here with exceptions on, so text that is not JSON throws.
            if (state->listingEntries) {
                entries = Json::parse(*state->listingEntries);
            } else {
                const std::string parent = lowercasedPath(*path);
                // Picks children directly under the path, in creation order. has_more is false, so
                // one answer holds the whole listing.
                for (const auto& key : state->order)
                    if (parentOf(key) == parent) entries.push_back(state->metadata(state->files.at(key)));
            }
            answerJSON(response, 200,
                       {{"entries", entries}, {"cursor", "AAFakeCursor"}, {"has_more", false}});
        });

    api_->route("POST", "/2/files/create_folder_v2",
                [state](const RecordedRequest& request, httplib::Response& response) {
                    std::lock_guard lock(state->mutex);
                    if (!authorized(*state, request, response)) return;
                    const auto argument = rpcArgument(request, "files/create_folder_v2", response);
                    if (!argument) return;
                    const auto path = stringMember(*argument, "path");
                    if (!path || !isValidPath(*path))
                        return answerBadInput(response, "files/create_folder_v2",
                                              "request body: path: did not match pattern");
                    // Any existing entry, file or folder, gets the folder conflict shape.
                    if (state->files.count(lowercasedPath(*path)))
                        return answerJSON(
                            response, 409,
                            {{"error_summary", "path/conflict/folder/."},
                             {"error",
                              {{".tag", "path"},
                               {"path", {{".tag", "conflict"}, {"conflict", {{".tag", "folder"}}}}}}}});
                    // Unlike put, this route needs the parent to exist as a folder; a missing
                    // parent or a file as parent answers not_found.
                    if (!state->isFolder(parentOf(*path)))
                        return answerRouteError(response, "path", "not_found");
                    state->put(*path, true, "");
                    answerJSON(response, 200,
                               {{"metadata", state->metadata(state->files.at(lowercasedPath(*path)))}});
                });

    api_->route(
        "POST", "/2/files/move_v2", [state](const RecordedRequest& request, httplib::Response& response) {
            std::lock_guard lock(state->mutex);
            if (!authorized(*state, request, response)) return;
            const auto argument = rpcArgument(request, "files/move_v2", response);
            if (!argument) return;
            const auto from = stringMember(*argument, "from_path");
            const auto to = stringMember(*argument, "to_path");
            if (!from || !to || !isValidPath(*from) || !isValidPath(*to))
                return answerBadInput(response, "files/move_v2",
                                      "request body: from_path/to_path: did not match pattern");
            const auto source = state->files.find(lowercasedPath(*from));
            if (source == state->files.end()) return answerRouteError(response, "from_lookup", "not_found");
            // Moving an entry onto its own path with only the case changed is allowed.
            if (state->files.count(lowercasedPath(*to)) && lowercasedPath(*to) != lowercasedPath(*from))
                return answerJSON(
                    response, 409,
                    {{"error_summary", "to/conflict/file/."},
                     {"error",
                      {{".tag", "to"}, {"to", {{".tag", "conflict"}, {"conflict", {{".tag", "file"}}}}}}}});
            // A copy, because removeTree erases the source entry.
            const auto moved = source->second;
            state->removeTree(lowercasedPath(*from));
            // put gives the new path a fresh id, since the old entry is gone, and creates any
            // missing parents of the destination.
            state->put(*to, moved.entry.isFolder, moved.entry.content, moved.size);
            answerJSON(response, 200, {{"metadata", state->metadata(state->files.at(lowercasedPath(*to)))}});
        });

    api_->route("POST", "/2/files/delete_v2",
                [state](const RecordedRequest& request, httplib::Response& response) {
                    std::lock_guard lock(state->mutex);
                    if (!authorized(*state, request, response)) return;
                    const auto argument = rpcArgument(request, "files/delete_v2", response);
                    if (!argument) return;
                    const auto path = stringMember(*argument, "path");
                    if (!path || !isValidPath(*path))
                        return answerBadInput(response, "files/delete_v2",
                                              "request body: path: did not match pattern");
                    const auto found = state->files.find(lowercasedPath(*path));
                    if (found == state->files.end())
                        return answerRouteError(response, "path_lookup", "not_found");
                    // Metadata is built before the removal, since removeTree erases the entry
                    // found points to.
                    const Json metadata = state->metadata(found->second);
                    state->removeTree(lowercasedPath(*path));
                    answerJSON(response, 200, {{"metadata", metadata}});
                });

    addContentRoutes(*content_, state);
}

FakeDropbox::~FakeDropbox() = default;

void FakeDropbox::start() {
    web_->start();
    api_->start();
    content_->start();
}

std::vector<std::pair<std::string, std::string>> FakeDropbox::settings() const {
    // Setting names with values: the app key, the redirect URI, and the base URLs of the three
    // servers.
    return {{"DROPBOX_APP_KEY", application_.key},
            {"DROPBOX_REDIRECT_URI", application_.redirectURI},
            {"DROPBOX_WEB_BASE_URL", web_->baseURL()},
            {"DROPBOX_API_BASE_URL", api_->baseURL()},
            {"DROPBOX_CONTENT_BASE_URL", content_->baseURL()}};
}

void FakeDropbox::addFolder(const std::string& path) {
    std::lock_guard lock(state_->mutex);
    // Creates missing parents as put does; adding an existing path keeps its id.
    state_->put(path, true, "");
}

void FakeDropbox::addFile(const std::string& path, const std::string& content) {
    std::lock_guard lock(state_->mutex);
    state_->put(path, false, content);
}

std::optional<FakeDropbox::Entry> FakeDropbox::entry(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->files.find(lowercasedPath(path));
    if (found == state_->files.end()) return std::nullopt;
    return found->second.entry;
}

void FakeDropbox::removeFile(const std::string& path) {
    std::lock_guard lock(state_->mutex);
    // Also removes a folder, with everything under it.
    state_->removeTree(lowercasedPath(path));
}

std::vector<FakeDropbox::Entry> FakeDropbox::children(const std::string& folder) const {
    std::lock_guard lock(state_->mutex);
    std::vector<Entry> found;
    for (const auto& key : state_->order)
        if (parentOf(key) == lowercasedPath(folder)) found.push_back(state_->files.at(key).entry);
    return found;
}

void FakeDropbox::setListingEntries(std::optional<std::string> entriesJSON) {
    std::lock_guard lock(state_->mutex);
    state_->listingEntries = std::move(entriesJSON);
}

void FakeDropbox::setListingFault(ListingFault fault) {
    std::lock_guard lock(state_->mutex);
    state_->listingFault = fault;
}

std::pair<std::string, std::string> FakeDropbox::grantTokens() {
    std::lock_guard lock(state_->mutex);
    // The same pair a finished sign-in gives, so tests can sign in without the authorize and token
    // routes.
    return state_->issueTokens();
}

void FakeDropbox::expireAccessTokens() {
    std::lock_guard lock(state_->mutex);
    // Marks every current access token expired. Tokens issued later, including by refresh, are
    // still valid.
    for (const auto& token : state_->accessTokens)
        state_->expiredTokens.insert(token);
}

void FakeDropbox::revokeRefreshTokens() {
    std::lock_guard lock(state_->mutex);
    // Refreshes fail from now on; access tokens already given stay valid.
    state_->refreshTokens.clear();
}

std::vector<std::string> FakeDropbox::tokensGiven() const {
    std::lock_guard lock(state_->mutex);
    return state_->given;
}

std::size_t FakeDropbox::revokeCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->revokes;
}

void FakeDropbox::setAuthorizationAnswer(AuthorizationAnswer answer) {
    std::lock_guard lock(state_->mutex);
    state_->authorization = answer;
}

void FakeDropbox::setUploadHold(double seconds) {
    std::lock_guard lock(state_->mutex);
    // Only files/upload waits; the upload session routes do not.
    state_->uploadHold = seconds;
}

int FakeDropbox::mostUploadsAtOnce() const {
    std::lock_guard lock(state_->mutex);
    return state_->mostUploads;
}

void FakeDropbox::setUploadRequestLimit(std::size_t bytes) {
    std::lock_guard lock(state_->mutex);
    state_->uploadRequestLimit = bytes;
}

std::unique_ptr<LocalHTTPServer> FakeDropbox::makeUploadServer(const std::string& accessToken) {
    // A content host with its own State: only this token is valid, there is no size limit, and
    // request bodies are only counted. Files written there do not show up in this FakeDropbox.
    auto state = std::make_shared<State>();
    state->accessTokens.insert(accessToken);
    state->uploadRequestLimit = std::numeric_limits<std::size_t>::max();
    auto server = std::make_unique<LocalHTTPServer>();
    server->setRequestBodies(RequestBodies::countedOnly);
    addContentRoutes(*server, state);
    return server;
}
