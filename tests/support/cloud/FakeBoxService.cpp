/*
 * Emulates Box's account, OAuth token, API, upload and download hosts on four local HTTP servers
 * whose route handlers each hold one shared State. State carries the item and token store, the
 * client identity and the test knobs; the knobs are written under its mutex and read through
 * read(). Handlers check the bearer token, validate input strictly and answer Box-shaped JSON or
 * errors, and answerJSON applies the chosen answer fault to every JSON body. downloadBaseURL stays
 * empty until start() records it, so file-content redirects and embed links depend on start()
 * having run.
 */
#include "support/cloud/FakeBoxService.h"

#include "support/cloud/MultipartFormReader.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

using nlohmann::json;

// Shared by every route handler through shared_ptr, so it lives as long as any server holding a
// handler; the const client is read without locking.
struct FakeBoxService::State {
    explicit State(Client client) : client(std::move(client)) {}

    const Client client;
    FakeBoxStore store;

    mutable std::mutex mutex;
    AnswerFault answerFault = AnswerFault::none;
    AuthorizationAnswer authorizationAnswer = AuthorizationAnswer::consent;
    UploadedContent uploadedContent = UploadedContent::kept;
    DownloadLength downloadLength = DownloadLength::announced;
    std::string downloadBaseURL;
    std::optional<Upload> lastUpload;
    FakeBoxService::User user;
    bool listingPageLoop = false;

    // Copies one member under the lock, as in read(&State::answerFault), so a handler holds the
    // lock only for the copy, not while it builds an answer.
    template <class Value> Value read(Value State::*member) const {
        std::lock_guard lock(mutex);
        return this->*member;
    }
};

namespace {

using State = FakeBoxService::State;
using Form = std::multimap<std::string, std::string>;

const std::string helpURL =
    "https://developer.box.com/guides/api-calls/permissions-and-errors/common-errors/";

// Escapes everything but unreserved characters as two uppercase hex digits per byte: "a/b" becomes
// "a%2Fb".
std::string percentEscaped(const std::string& text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char character : text) {
        if (std::isalnum(character) || character == '-' || character == '.' || character == '_' ||
            character == '~') {
            result.push_back(static_cast<char>(character));
        } else {
            result += '%';
            result += digits[character >> 4];
            result += digits[character & 0x0F];
        }
    }
    return result;
}

// An application/x-www-form-urlencoded body, strictly: none when an escape is broken.
std::optional<Form> parseForm(const std::string& body) {
    // A plus is a space and each % needs two hex digits after it; "a%2" or "a%zz" makes the whole
    // form fail.
    const auto decode = [](const std::string& text) -> std::optional<std::string> {
        std::string result;
        for (std::size_t index = 0; index < text.size(); ++index) {
            if (text[index] == '+') {
                result.push_back(' ');
            } else if (text[index] == '%') {
                if (index + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[index + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(text[index + 2])))
                    return std::nullopt;
                result.push_back(static_cast<char>(std::stoi(text.substr(index + 1, 2), nullptr, 16)));
                index += 2;
            } else {
                result.push_back(text[index]);
            }
        }
        return result;
    };
    Form form;
    // Splits on '&' and keeps repeated names; every piece needs an '=', so "a=1&b" is refused,
    // while an empty body gives an empty form.
    std::size_t start = 0;
    while (start < body.size()) {
        auto end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string piece = body.substr(start, end - start);
        const auto equals = piece.find('=');
        if (equals == std::string::npos) return std::nullopt;
        auto name = decode(piece.substr(0, equals));
        auto value = decode(piece.substr(equals + 1));
        if (!name || !value) return std::nullopt;
        form.emplace(std::move(*name), std::move(*value));
        start = end + 1;
    }
    return form;
}

// The one value of a field; none when missing or given twice.
std::optional<std::string> single(const Form& form, const std::string& name) {
    if (form.count(name) != 1) return std::nullopt;
    return form.find(name)->second;
}

std::optional<std::string> singleParameter(const RecordedRequest& request, const std::string& name) {
    // Same rule for query parameters: a parameter given twice counts as absent.
    if (request.queryItems.count(name) != 1) return std::nullopt;
    return request.queryItems.find(name)->second;
}

// Used by the wrongTypes fault: string ids and tokens become the number 12345 and numeric sizes
// and counts become their text, so "size": 42 turns into "size": "42"; every other member and
// array element is walked recursively.
void breakTypes(json& value) {
    if (value.is_array()) {
        for (auto& element : value)
            breakTypes(element);
        return;
    }
    if (!value.is_object()) return;
    for (auto& [name, member] : value.items()) {
        if ((name == "id" || name == "access_token" || name == "refresh_token") && member.is_string()) {
            member = 12345;
        } else if ((name == "size" || name == "limit" || name == "offset" || name == "total_count") &&
                   member.is_number()) {
            member = member.dump();
        } else {
            breakTypes(member);
        }
    }
}

// Every JSON answer passes here, so the fault knob reshapes each body at answer time;
// malformedJSON sends only the first half of the dumped text, 20 of 40 characters for example.
void answerJSON(const State& state, httplib::Response& response, int status, json body) {
    response.status = status;
    switch (state.read(&State::answerFault)) {
    case FakeBoxService::AnswerFault::none:
        response.set_content(body.dump(), "application/json");
        break;
    case FakeBoxService::AnswerFault::malformedJSON: {
        const std::string text = body.dump();
        response.set_content(text.substr(0, text.size() / 2), "application/json");
        break;
    }
    case FakeBoxService::AnswerFault::wrongTypes:
        breakTypes(body);
        response.set_content(body.dump(), "application/json");
        break;
    }
}

// request_id is built from the status, so a 404 carries "fake404"; context_info appears only when
// the caller gives it.
void answerError(const State& state, httplib::Response& response, int status, const std::string& code,
                 const std::string& message, json contextInfo = nullptr) {
    json error = {{"type", "error"},    {"status", status},
                  {"code", code},       {"help_url", helpURL},
                  {"message", message}, {"request_id", "fake" + std::to_string(status)}};
    if (!contextInfo.is_null()) error["context_info"] = std::move(contextInfo);
    answerJSON(state, response, status, std::move(error));
}

void answerOAuthError(const State& state, httplib::Response& response, const std::string& error,
                      const std::string& description) {
    answerJSON(state, response, 400, {{"error", error}, {"error_description", description}});
}

// The short form used for listings' parents and conflicts; sequence_id and etag both carry the
// item's sequence, and a file adds its sha1 and a file_version whose id is the item id with 9 in
// front.
json miniItemJSON(const FakeBoxItem& item) {
    json value = {{"type", item.type}, {"id", item.id}, {"name", item.name}};
    // The root folder has no sequence and no etag.
    value["sequence_id"] = item.id == "0" ? json(nullptr) : json(std::to_string(item.sequence));
    value["etag"] = item.id == "0" ? json(nullptr) : json(std::to_string(item.sequence));
    if (item.type == "file") {
        value["sha1"] = item.sha1;
        value["file_version"] = {{"type", "file_version"}, {"id", "9" + item.id}, {"sha1", item.sha1}};
    }
    return value;
}

// The item with the fields asked for (all standard fields when none are asked for).
json itemJSON(const State& state, const FakeBoxItem& item, const std::set<std::string>& fields) {
    json value = miniItemJSON(item);
    // With no fields asked for, size and both dates are included; description, comment_count, url,
    // owned_by and expiring_embed_link come only when named, some only for their item type.
    const auto wanted = [&](const char* field) { return fields.empty() || fields.count(field) > 0; };
    if (wanted("size")) value["size"] = item.size;
    if (wanted("created_at")) value["created_at"] = item.createdAt;
    if (wanted("modified_at")) value["modified_at"] = item.modifiedAt;
    if (fields.count("description")) value["description"] = item.description;
    if (fields.count("comment_count") && item.type != "folder") value["comment_count"] = item.commentCount;
    if (fields.count("url") && item.type == "web_link") value["url"] = item.url;
    if (fields.count("owned_by")) {
        const auto user = state.read(&State::user);
        value["owned_by"] = {{"type", "user"}, {"id", user.id}, {"name", user.name}, {"login", user.login}};
    }
    // parent appears only in the full form and only when the store still holds that parent; an
    // empty parentID gives none.
    if (fields.empty() && !item.parentID.empty()) {
        if (const auto parent = state.store.item(item.parentID)) value["parent"] = miniItemJSON(*parent);
    }
    // The embed link is built on the download server's URL recorded by start().
    if (fields.count("expiring_embed_link") && item.type == "file") {
        value["expiring_embed_link"] = {
            {"url", state.read(&State::downloadBaseURL) + "/preview/expiring_embed/" + item.id}};
    }
    return value;
}

// Splits the fields parameter on commas, dropping empty pieces: "name,,size," gives {name, size}.
// A missing or doubled parameter gives the empty set, which itemJSON reads as all standard fields.
std::set<std::string> fieldsOf(const RecordedRequest& request) {
    std::set<std::string> fields;
    const auto text = singleParameter(request, "fields");
    if (!text) return fields;
    std::size_t start = 0;
    while (start <= text->size()) {
        auto end = text->find(',', start);
        if (end == std::string::npos) end = text->size();
        if (end > start) fields.insert(text->substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// An item answers in full at the change's status, a bare 204 has no body, and anything else
// becomes a Box error listing any conflicting item under context_info.conflicts.
void answerChange(const State& state, httplib::Response& response, const FakeBoxChange& change) {
    if (change.item) return answerJSON(state, response, change.status, itemJSON(state, *change.item, {}));
    if (change.status == 204) {
        response.status = 204;
        return;
    }
    json contextInfo = nullptr;
    if (change.conflict) contextInfo = {{"conflicts", json::array({miniItemJSON(*change.conflict)})}};
    answerError(state, response, change.status, change.code, change.message, std::move(contextInfo));
}

// The bearer token is one the service issued and has not ended; else the answer is 401 as the service
// gives it, with no body.
bool authorized(const State& state, const RecordedRequest& request, httplib::Response& response) {
    const std::string header = request.header("Authorization");
    const std::string prefix = "Bearer ";
    // rfind(prefix, 0) == 0 tests that the header starts with "Bearer " exactly, case included;
    // the rest must be a token the store accepts.
    if (header.rfind(prefix, 0) == 0 && state.store.isValidAccessToken(header.substr(prefix.size())))
        return true;
    response.status = 401;
    response.set_header("WWW-Authenticate", "Bearer realm=\"Service\", error=\"invalid_token\", "
                                            "error_description=\"The access token provided is invalid.\"");
    return false;
}

std::optional<json> jsonBody(const RecordedRequest& request) {
    // The Content-Type only has to start with application/json, so a charset suffix passes; a body
    // that is not a JSON object, an array for example, counts as none.
    if (request.header("Content-Type").rfind("application/json", 0) != 0) return std::nullopt;
    auto body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    return body;
}

std::optional<Form> formBody(const RecordedRequest& request) {
    // Same prefix rule for forms; a body with a broken escape or a piece lacking '=' gives none.
    if (request.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
        return std::nullopt;
    return parseForm(request.body);
}

bool isClient(const State& state, const Form& form) {
    // Each credential must appear exactly once and match; a missing one is nullopt, which never
    // equals a string.
    return single(form, "client_id") == state.client.id &&
           single(form, "client_secret") == state.client.secret;
}

void answerTokens(const State& state, httplib::Response& response, const FakeBoxTokenPair& pair) {
    // Every token answer claims a 3600-second lifetime and an empty restricted_to list.
    answerJSON(state, response, 200,
               {{"access_token", pair.accessToken},
                {"expires_in", 3600},
                {"restricted_to", json::array()},
                {"refresh_token", pair.refreshToken},
                {"token_type", "bearer"}});
}

void addAccountRoutes(LocalHTTPServer& server, const std::shared_ptr<State>& state) {
    // The sign-in page: it issues no tokens, only redirects back to the client with a code or an
    // access_denied error.
    server.route(
        "GET", "/api/oauth2/authorize", [state](const RecordedRequest& request, httplib::Response& response) {
            const auto refuse = [&](const std::string& why) {
                response.status = 400;
                response.set_content("<html><body>" + why + "</body></html>", "text/html");
            };
            // Checks run in the order response_type, client_id, redirect_uri; the first failure
            // becomes a 400 HTML page naming that error.
            if (singleParameter(request, "response_type") != "code")
                return refuse("unsupported_response_type");
            if (singleParameter(request, "client_id") != state->client.id) return refuse("invalid_client");
            const auto redirect = singleParameter(request, "redirect_uri");
            // redirect_uri may be left out, but when given it must appear once and equal the
            // registered URI.
            if (request.queryItems.count("redirect_uri") > 1 ||
                (redirect && *redirect != state->client.redirectURI))
                return refuse("redirect_uri_mismatch");
            const auto givenState = singleParameter(request, "state");
            std::string location = state->client.redirectURI;
            // Appends to any query the redirect URI already has: a URI ending in "?x=1" gets
            // "&code=".
            location += location.find('?') == std::string::npos ? '?' : '&';
            if (state->read(&State::authorizationAnswer) == FakeBoxService::AuthorizationAnswer::denial) {
                location += "error=access_denied&error_description=" +
                            percentEscaped("The user denied access to your application");
            } else {
                // Consent takes a fresh code from the store; the state parameter, when given once,
                // is echoed back escaped in either case.
                location += "code=" + percentEscaped(state->store.issueCode());
            }
            if (givenState) location += "&state=" + percentEscaped(*givenState);
            response.status = 302;
            response.set_header("Location", location);
        });
}

void addTokenRoutes(LocalHTTPServer& server, const std::shared_ptr<State>& state) {
    server.route(
        "POST", "/oauth2/token", [state](const RecordedRequest& request, httplib::Response& response) {
            // A body that is not a well-formed form gets invalid_request before the client
            // credentials are looked at.
            const auto form = formBody(request);
            if (!form)
                return answerOAuthError(*state, response, "invalid_request",
                                        "Invalid grant_type parameter or parameter missing");
            if (!isClient(*state, *form))
                return answerOAuthError(*state, response, "invalid_client",
                                        "The client credentials are invalid");
            const auto grant = single(*form, "grant_type");
            if (grant == "authorization_code") {
                const auto code = single(*form, "code");
                // A missing or doubled code skips the store and is refused as invalid_grant, the
                // same as an unknown one.
                const auto pair = code ? state->store.redeemCode(*code) : std::nullopt;
                if (!pair)
                    return answerOAuthError(*state, response, "invalid_grant",
                                            "Auth code doesn't exist or is invalid for the client");
                return answerTokens(*state, response, *pair);
            }
            if (grant == "refresh_token") {
                const auto refreshToken = single(*form, "refresh_token");
                const auto pair =
                    refreshToken ? state->store.redeemRefreshToken(*refreshToken) : std::nullopt;
                if (!pair)
                    return answerOAuthError(*state, response, "invalid_grant", "Invalid refresh token");
                return answerTokens(*state, response, *pair);
            }
            // A missing, doubled or unknown grant_type ends here.
            answerOAuthError(*state, response, "unsupported_grant_type",
                             "Invalid grant_type parameter or parameter missing");
        });
    server.route("POST", "/oauth2/revoke",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     const auto form = formBody(request);
                     // Client credentials are required; the token is optional, and the answer is
                     // 200 whatever revoke did with it.
                     if (!form || !isClient(*state, *form))
                         return answerOAuthError(*state, response, "invalid_client",
                                                 "The client credentials are invalid");
                     if (const auto token = single(*form, "token")) state->store.revoke(*token);
                     response.status = 200;
                 });
}

void addFolderRoutes(LocalHTTPServer& server, const std::shared_ptr<State>& state) {
    server.route("GET", "/2.0/folders/([^/]+)/items",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     if (!authorized(*state, request, response)) return;
                     const auto folder = state->store.item(request.matches[0]);
                     if (!folder || folder->type != "folder")
                         return answerError(*state, response, 404, "not_found", "Not Found");
                     // Defaults are 100 items from offset 0; a value stoll rejects, a limit
                     // outside 0 to 1000 or a negative offset gets 400.
                     long long limit = 100;
                     long long offset = 0;
                     try {
                         if (const auto text = singleParameter(request, "limit")) limit = std::stoll(*text);
                         if (const auto text = singleParameter(request, "offset")) offset = std::stoll(*text);
                     } catch (const std::exception&) {
                         return answerError(*state, response, 400, "bad_request", "Bad Request");
                     }
                     if (limit < 0 || limit > 1000 || offset < 0)
                         return answerError(*state, response, 400, "bad_request", "Bad Request");
                     const auto fields = fieldsOf(request);
                     const bool loop = state->read(&State::listingPageLoop);
                     // The page-loop knob pins every page at offset 0 and adds 1000 to
                     // total_count, so a client paging by offset keeps getting the first page
                     // while the total says more remain.
                     if (loop) offset = 0;
                     const auto [page, total] = state->store.childrenPage(
                         folder->id, static_cast<std::size_t>(offset), static_cast<std::size_t>(limit));
                     json entries = json::array();
                     for (const auto& child : page)
                         entries.push_back(itemJSON(*state, child, fields));
                     answerJSON(*state, response, 200,
                                {{"total_count", total + (loop ? 1000 : 0)},
                                 {"entries", std::move(entries)},
                                 {"offset", offset},
                                 {"limit", limit},
                                 {"order", json::array({{{"by", "type"}, {"direction", "ASC"}},
                                                        {{"by", "name"}, {"direction", "ASC"}}})}});
                 });
    server.route("GET", "/2.0/folders/([^/]+)",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     if (!authorized(*state, request, response)) return;
                     const auto folder = state->store.item(request.matches[0]);
                     if (!folder || folder->type != "folder")
                         return answerError(*state, response, 404, "not_found", "Not Found");
                     // Folder metadata honours the fields parameter the same way listings do.
                     answerJSON(*state, response, 200, itemJSON(*state, *folder, fieldsOf(request)));
                 });
    server.route("POST", "/2.0/folders",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     if (!authorized(*state, request, response)) return;
                     const auto body = jsonBody(request);
                     const auto name = body ? body->find("name") : json::const_iterator();
                     const auto parent = body ? body->find("parent") : json::const_iterator();
                     // The body needs a string name and a parent object with a string id; anything
                     // else gets 400 before the store is asked.
                     if (!body || name == body->end() || !name->is_string() || parent == body->end() ||
                         !parent->is_object() || !parent->contains("id") || !(*parent)["id"].is_string())
                         return answerError(*state, response, 400, "bad_request", "Bad Request");
                     answerChange(*state, response,
                                  state->store.createItem((*parent)["id"].get<std::string>(),
                                                          name->get<std::string>(), "folder"));
                 });
    server.route("DELETE", "/2.0/folders/([^/]+)",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     if (!authorized(*state, request, response)) return;
                     // Only the exact value "true" asks for a recursive removal; "1" or "TRUE" do
                     // not.
                     const bool recursive = singleParameter(request, "recursive") == "true";
                     answerChange(*state, response, state->store.removeFolder(request.matches[0], recursive));
                 });
}

void addFileRoutes(LocalHTTPServer& server, const std::shared_ptr<State>& state) {
    // The API does not send file bytes: it answers 302 to the download server, with a ticket the
    // store issues for this file in the path the download route matches.
    server.route("GET", "/2.0/files/([^/]+)/content",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     if (!authorized(*state, request, response)) return;
                     const auto file = state->store.item(request.matches[0]);
                     if (!file || file->type != "file")
                         return answerError(*state, response, 404, "not_found", "Not Found");
                     response.status = 302;
                     response.set_header("Location", state->read(&State::downloadBaseURL) + "/d/" +
                                                         state->store.issueDownloadTicket(file->id) +
                                                         "/download");
                 });
    server.route("GET", "/2.0/files/([^/]+)",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     if (!authorized(*state, request, response)) return;
                     const auto file = state->store.item(request.matches[0]);
                     if (!file || file->type != "file")
                         return answerError(*state, response, 404, "not_found", "Not Found");
                     answerJSON(*state, response, 200, itemJSON(*state, *file, fieldsOf(request)));
                 });
    server.route(
        "PUT", "/2.0/files/([^/]+)", [state](const RecordedRequest& request, httplib::Response& response) {
            // Renaming is the only change: the body must hold a string name, and other fields are
            // ignored.
            if (!authorized(*state, request, response)) return;
            const auto file = state->store.item(request.matches[0]);
            if (!file || file->type != "file")
                return answerError(*state, response, 404, "not_found", "Not Found");
            const auto body = jsonBody(request);
            const auto name = body ? body->find("name") : json::const_iterator();
            if (!body || name == body->end() || !name->is_string())
                return answerError(*state, response, 400, "bad_request", "Bad Request");
            answerChange(*state, response, state->store.renameItem(file->id, name->get<std::string>()));
        });
    server.route("DELETE", "/2.0/files/([^/]+)",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     if (!authorized(*state, request, response)) return;
                     // The store's change decides the answer, a 204 with no body or an error.
                     answerChange(*state, response, state->store.removeFile(request.matches[0]));
                 });
}

// A small PNG image (2 × 2 red pixels), as the thumbnail of every image file.
const std::string thumbnailPNG(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x06"
    "\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x84\x19"
    "\x60\x0c\x00\x47\xca\x07\xf9\x67\x59\x6e\xb7\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    74);

// Decides by extension only, ignoring case: "Photo.JPG" is an image, "photo" and "photo.webp" are
// not.
bool hasImageName(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot + 1);
    for (auto& character : extension)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "gif";
}

void addUserAndLinkRoutes(LocalHTTPServer& server, const std::shared_ptr<State>& state) {
    server.route(
        "GET", "/2.0/users/me", [state](const RecordedRequest& request, httplib::Response& response) {
            if (!authorized(*state, request, response)) return;
            const auto user = state->read(&State::user);
            answerJSON(*state, response, 200,
                       {{"type", "user"}, {"id", user.id}, {"name", user.name}, {"login", user.login}});
        });
    server.route("GET", "/2.0/web_links/([^/]+)",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     if (!authorized(*state, request, response)) return;
                     const auto link = state->store.item(request.matches[0]);
                     if (!link || link->type != "web_link")
                         return answerError(*state, response, 404, "not_found", "Not Found");
                     answerJSON(*state, response, 200, itemJSON(*state, *link, fieldsOf(request)));
                 });
    server.route("GET", "/2.0/files/([^/]+)/thumbnail\\.png",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     if (!authorized(*state, request, response)) return;
                     const auto file = state->store.item(request.matches[0]);
                     // A non-image file gets the same 404 as a missing one, so only names
                     // hasImageName accepts have a thumbnail.
                     if (!file || file->type != "file" || !hasImageName(file->name))
                         return answerError(*state, response, 404, "not_found", "Not Found");
                     response.status = 200;
                     response.set_content(thumbnailPNG, "image/png");
                 });
}

void addUploadRoutes(LocalHTTPServer& server, const std::shared_ptr<State>& state) {
    // Runs on the request head, before the body is read, to choose how the body is read; a
    // Content-Type without a multipart boundary yields no reader, which the handler answers with
    // 400. Under countedOnly the reader is told to count the file part.
    const auto makeReader = [state](const RecordedRequest& head) -> std::shared_ptr<RequestBodyStream> {
        const auto boundary = MultipartFormReader::boundaryOfContentType(head.header("Content-Type"));
        if (!boundary) return nullptr;
        std::set<std::string> counted;
        if (state->read(&State::uploadedContent) == FakeBoxService::UploadedContent::countedOnly)
            counted.insert("file");
        return std::make_shared<MultipartFormReader>(*boundary, counted);
    };
    server.route(
        "POST", "/api/2.0/files/content",
        [state](const RecordedRequest& request, httplib::Response& response) {
            if (!authorized(*state, request, response)) return;
            const auto reader = std::dynamic_pointer_cast<MultipartFormReader>(request.bodyStream);
            if (!reader)
                return answerError(*state, response, 400, "bad_request",
                                   "Content-Type is not multipart/form-data with a boundary");
            // An incomplete or malformed multipart body is refused with the reader's own
            // description of the problem.
            if (!reader->isComplete())
                return answerError(*state, response, 400, "bad_request",
                                   "Malformed multipart body: " + reader->problem());
            const auto& parts = reader->parts();
            // Box's order is attributes then file; the reversed order gets its own error code, any
            // other shape or a file part without a filename a generic 400.
            if (parts.size() == 2 && parts[0].name == "file" && parts[1].name == "attributes")
                return answerError(*state, response, 400, "metadata_after_file_contents",
                                   "Metadata after file contents");
            if (parts.size() != 2 || parts[0].name != "attributes" || parts[1].name != "file" ||
                !parts[1].filename)
                return answerError(*state, response, 400, "bad_request",
                                   "The body must hold the parts attributes and file");
            const auto attributes = json::parse(parts[0].content, nullptr, false);
            if (!attributes.is_object() || !attributes.contains("name") || !attributes["name"].is_string() ||
                !attributes.contains("parent") || !attributes["parent"].is_object() ||
                !attributes["parent"].contains("id") || !attributes["parent"]["id"].is_string())
                return answerError(*state, response, 400, "bad_request", "Malformed attributes");
            const MultipartPart& file = parts[1];
            // kept is false when the reader counted the file bytes without keeping them; such an
            // upload stores its length with an empty sha1 and never passes a Content-MD5 check.
            const bool kept = file.content.size() == file.length;
            const std::string digest = request.header("Content-MD5");
            if (!digest.empty() && (!kept || digest != FakeBoxStore::sha1Of(file.content)))
                return answerError(*state, response, 400, "bad_digest",
                                   "The specified content-md5 did not match what we received");
            const FakeBoxChange change = state->store.createItem(
                attributes["parent"]["id"].get<std::string>(), attributes["name"].get<std::string>(), "file",
                file.content, file.length, kept ? FakeBoxStore::sha1Of(file.content) : "");
            if (change.item) {
                // Only a created upload becomes lastUpload, under the same lock lastUpload() reads
                // it with.
                std::lock_guard lock(state->mutex);
                const auto type = file.headers.find("content-type");
                state->lastUpload =
                    FakeBoxService::Upload{parts[0].content, file.filename,
                                           type == file.headers.end() ? "" : type->second, file.length};
            }
            if (!change.item) return answerChange(*state, response, change);
            // Success answers 201 with the new file as a one-entry collection.
            answerJSON(*state, response, 201,
                       {{"total_count", 1}, {"entries", json::array({itemJSON(*state, *change.item, {})})}});
        },
        makeReader);
}

void addDownloadRoutes(LocalHTTPServer& server, const std::shared_ptr<State>& state) {
    // No bearer check here: the ticket in the path grants the download, and an unknown ticket gets
    // a bare 404.
    server.route("GET", "/d/([0-9a-f]+)/download",
                 [state](const RecordedRequest& request, httplib::Response& response) {
                     const auto file = state->store.fileForTicket(request.matches[0]);
                     if (!file) {
                         response.status = 404;
                         return;
                     }
                     response.set_header("Content-Disposition",
                                         "attachment; filename=\"" + percentEscaped(file->name) + "\"");
                     // announced sends the whole file with a Content-Length; unannounced streams
                     // it chunked, so the client learns the length only at the end.
                     if (state->read(&State::downloadLength) == FakeBoxService::DownloadLength::announced) {
                         response.set_content(file->content, "application/octet-stream");
                         return;
                     }
                     // The copy is owned by the provider, which runs after this handler has
                     // returned.
                     auto content = std::make_shared<std::string>(file->content);
                     response.set_chunked_content_provider(
                         "application/octet-stream", [content](std::size_t offset, httplib::DataSink& sink) {
                             if (offset < content->size())
                                 sink.write(content->data() + offset, content->size() - offset);
                             else
                                 sink.done();
                             return true;
                         });
                 });
}

} // namespace

FakeBoxService::FakeBoxService() : FakeBoxService(Client{}) {}

FakeBoxService::FakeBoxService(Client client)
    : state_(std::make_shared<State>(std::move(client))), account_(std::make_unique<LocalHTTPServer>()),
      api_(std::make_unique<LocalHTTPServer>()), upload_(std::make_unique<LocalHTTPServer>()),
      download_(std::make_unique<LocalHTTPServer>()) {
    // Token routes live on the API server, not the account server; every handler holds the same
    // state_.
    addAccountRoutes(*account_, state_);
    addTokenRoutes(*api_, state_);
    addFolderRoutes(*api_, state_);
    addFileRoutes(*api_, state_);
    addUserAndLinkRoutes(*api_, state_);
    addUploadRoutes(*upload_, state_);
    addDownloadRoutes(*download_, state_);
}

FakeBoxService::~FakeBoxService() = default;

// The download server's URL is known only once it listens, so it is recorded after every server
// has started.
void FakeBoxService::start() {
    for (LocalHTTPServer* server : {account_.get(), api_.get(), upload_.get(), download_.get()})
        server->start();
    std::lock_guard lock(state_->mutex);
    state_->downloadBaseURL = download_->baseURL();
}

const FakeBoxService::Client& FakeBoxService::client() const {
    return state_->client;
}

FakeBoxStore& FakeBoxService::store() {
    return state_->store;
}

// The download server is not named; clients reach it only through the API's redirects and embed
// links.
std::vector<std::pair<std::string, std::string>> FakeBoxService::settings() const {
    return {{"BOX_AUTHORIZATION_BASE_URL", account_->baseURL()},
            {"BOX_API_BASE_URL", api_->baseURL()},
            {"BOX_UPLOAD_BASE_URL", upload_->baseURL()},
            {"BOX_CLIENT_ID", state_->client.id},
            {"BOX_CLIENT_SECRET", state_->client.secret},
            {"BOX_REDIRECT_URI", state_->client.redirectURI}};
}

void FakeBoxService::setAnswerFault(AnswerFault fault) {
    std::lock_guard lock(state_->mutex);
    state_->answerFault = fault;
}

void FakeBoxService::setAuthorizationAnswer(AuthorizationAnswer answer) {
    std::lock_guard lock(state_->mutex);
    state_->authorizationAnswer = answer;
}

void FakeBoxService::setUploadedContent(UploadedContent content) {
    std::lock_guard lock(state_->mutex);
    state_->uploadedContent = content;
}

void FakeBoxService::setDownloadLength(DownloadLength length) {
    std::lock_guard lock(state_->mutex);
    state_->downloadLength = length;
}

void FakeBoxService::setResponseDelay(double seconds) {
    // The delay applies to all four servers, the download server included.
    for (LocalHTTPServer* server : {account_.get(), api_.get(), upload_.get(), download_.get()})
        server->setResponseDelay(seconds);
}

void FakeBoxService::answerNextAPIRequestsWith(int count, int status, std::string body) {
    // Only the API server is affected; sign-in, uploads and downloads answer as usual.
    api_->answerNextRequestsWith(count, status, std::move(body));
}

void FakeBoxService::setUser(User user) {
    std::lock_guard lock(state_->mutex);
    state_->user = std::move(user);
}

void FakeBoxService::setListingPageLoop(bool loop) {
    std::lock_guard lock(state_->mutex);
    state_->listingPageLoop = loop;
}

std::optional<FakeBoxService::Upload> FakeBoxService::lastUpload() const {
    std::lock_guard lock(state_->mutex);
    return state_->lastUpload;
}

// Builds a separate upload server with a fresh State that accepts the given access token; it
// shares no store with any service and is not started here. Under countedOnly the server itself
// also only counts request bodies.
std::unique_ptr<LocalHTTPServer> FakeBoxService::makeUploadServer(const std::string& accessToken,
                                                                  UploadedContent content) {
    auto state = std::make_shared<State>(Client{});
    state->store.acceptAccessToken(accessToken);
    state->uploadedContent = content;
    auto server = std::make_unique<LocalHTTPServer>();
    if (content == UploadedContent::countedOnly) server->setRequestBodies(RequestBodies::countedOnly);
    addUploadRoutes(*server, state);
    return server;
}
