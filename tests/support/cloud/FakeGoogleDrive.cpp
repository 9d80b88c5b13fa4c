/*
 * Fakes Google's OAuth sign-in and the Drive v3 files and upload API on local HTTP servers for
 * tests. A sign-in server issues one-time codes from /o/oauth2/v2/auth and trades them, or refresh
 * tokens, for bearer tokens at /token. A Drive server passes every files and upload request to one
 * route built by driveRouteOf. Both servers, and the public methods tests call to seed files,
 * inject failures or read tokens, share one State through a shared_ptr and use it only under its
 * mutex. Call start() before pointing the application at settings(); the destructor stops both
 * servers, and makeMediaServer and makeUploadServer build lone servers that do not share this
 * State.
 */
#include "support/cloud/FakeGoogleDrive.h"

#include "support/cloud/FakeOAuthTexts.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

namespace {

using Json = nlohmann::json;

// Route prefixes; the route takes whatever follows one of them as the optional file id.
const std::string filesPath = "/drive/v3/files";
const std::string uploadPath = "/upload/drive/v3/files";
// Fixed times, so every file reports the same created and modified time.
const std::string createdTime = "2024-03-01T12:30:05.000Z";
const std::string driveModifiedTime = "2024-03-02T08:15:00.000Z";

// Sets the status and a compact JSON body; the Drive route and the token route both answer through
// it.
void answerDriveJSON(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json; charset=UTF-8");
}

// Wraps one error in the Drive error shape, {"error": {"code", "message", "errors": [{"domain",
// "reason", "message"}]}}, with the HTTP status repeated as code.
void answerDriveError(httplib::Response& response, int status, const std::string& reason,
                      const std::string& message) {
    answerDriveJSON(response, status,
                    {{"error",
                      {{"code", status},
                       {"message", message},
                       {"errors", {{{"domain", "global"}, {"reason", reason}, {"message", message}}}}}}});
}

// One condition of a search text.
struct Condition {
    // Which field the condition tests: inParents comes from 'id' in parents, the others from field
    // = value or field != value.
    enum class Kind { inParents, name, mimeType, trashed } kind;
    // Set by !=; the condition then holds only when its test fails.
    bool negated = false;
    // The quoted text of an inParents, name or mimeType condition.
    std::string value;
    // The bare true or false of a trashed condition.
    bool flag = false;
};

// Reads the search syntax the application uses: conditions joined by "and"; none when the text holds
// anything else.
std::optional<std::vector<Condition>> parseSearch(const std::string& text) {
    // The first pass splits the text into tokens and marks which came from quotes, so a quoted
    // 'and' or 'in' is never read as a keyword. Spaces only separate; = and != stand alone; any
    // other run of characters ends at a space, a quote, = or !.
    std::vector<std::string> tokens;
    std::vector<bool> literal;
    for (std::size_t at = 0; at < text.size();) {
        const char character = text[at];
        if (character == ' ') {
            ++at;
        } else if (character == '\'') {
            std::string value;
            ++at;
            bool closed = false;
            while (at < text.size()) {
                if (text[at] == '\\' && at + 1 < text.size()) {
                    value.push_back(text[at + 1]);
                    at += 2;
                } else if (text[at] == '\'') {
                    closed = true;
                    ++at;
                    break;
                } else {
                    value.push_back(text[at++]);
                }
            }
            // An unclosed quote makes the whole search unreadable.
            if (!closed) return std::nullopt;
            tokens.push_back(value);
            literal.push_back(true);
        } else if (character == '!' && at + 1 < text.size() && text[at + 1] == '=') {
            tokens.push_back("!=");
            literal.push_back(false);
            at += 2;
        } else if (character == '=') {
            tokens.push_back("=");
            literal.push_back(false);
            ++at;
        } else {
            const auto end = text.find_first_of(" '=!", at);
            tokens.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            literal.push_back(false);
            at = end == std::string::npos ? text.size() : end;
        }
    }
    std::vector<Condition> conditions;
    // The second pass reads triples, each after the first preceded by a bare and. Example: 'F1' in
    // parents and trashed = false gives the tokens 'F1', in, parents, and, trashed, =, false, read
    // as an inParents condition for F1 and a trashed condition with flag false.
    for (std::size_t at = 0; at < tokens.size();) {
        if (!conditions.empty()) {
            if (literal[at] || tokens[at] != "and") return std::nullopt;
            ++at;
        }
        // Fewer than three tokens left, as after a trailing and, refuses the text.
        if (at + 3 > tokens.size()) return std::nullopt;
        const auto& first = tokens[at];
        const auto& second = tokens[at + 1];
        const auto& third = tokens[at + 2];
        // Starts as inParents; only the = and != branches below change the kind.
        Condition condition{Condition::Kind::inParents, false, "", false};
        if (literal[at] && !literal[at + 1] && second == "in" && !literal[at + 2] && third == "parents") {
            condition.value = first;
        } else if (!literal[at] && !literal[at + 1] && (second == "=" || second == "!=")) {
            condition.negated = second == "!=";
            if (first == "name" && literal[at + 2]) {
                condition.kind = Condition::Kind::name;
                condition.value = third;
            } else if (first == "mimeType" && literal[at + 2]) {
                condition.kind = Condition::Kind::mimeType;
                condition.value = third;
            } else if (first == "trashed" && !literal[at + 2] && (third == "true" || third == "false")) {
                condition.kind = Condition::Kind::trashed;
                condition.flag = third == "true";
            } else {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
        conditions.push_back(condition);
        at += 3;
    }
    // Text with no tokens, empty or all spaces, is refused like bad syntax, so a q parameter that
    // is present but empty gets 400.
    if (conditions.empty()) return std::nullopt;
    return conditions;
}

// The file members a field mask may name; a name outside this set makes the route answer 400
// invalidParameter.
const std::set<std::string> fileFieldNames{"kind",    "id",          "name",          "mimeType",
                                           "parents", "size",        "createdTime",   "modifiedTime",
                                           "trashed", "webViewLink", "thumbnailLink", "properties"};

// A field mask: the list's own fields, and the fields of each file ("files(a,b)"); none when it names
// a field the fake does not know.
struct FieldMask {
    // Top-level members of the list answer to write.
    std::set<std::string> listFields;
    // Members written for each file inside files.
    std::set<std::string> fileFields;
};

// Items are separated by commas and spaces. files(...) selects files and names their members; bare
// files selects every known file member; nextPageToken, kind and incompleteSearch select
// themselves; anything else refuses the mask. Example: nextPageToken,files(id,name) gives
// listFields {nextPageToken, files} and fileFields {id, name}.
std::optional<FieldMask> parseListMask(const std::string& text) {
    FieldMask mask;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ',' || text[at] == ' '))
            ++at;
        if (at >= text.size()) break;
        const auto end = text.find_first_of(",(", at);
        std::string name = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        // A parenthesis is allowed only after files and must close. Its inner list splits at
        // commas with spaces trimmed, and an empty item, as in files() or files(id,), is unknown
        // and refuses the mask.
        if (end != std::string::npos && text[end] == '(') {
            const auto close = text.find(')', end);
            if (name != "files" || close == std::string::npos) return std::nullopt;
            std::string inner = text.substr(end + 1, close - end - 1);
            std::size_t position = 0;
            // position <= size lets the item after the last comma be read as well.
            while (position <= inner.size()) {
                const auto comma = std::min(inner.find(',', position), inner.size());
                std::string field = inner.substr(position, comma - position);
                field.erase(0, field.find_first_not_of(' '));
                while (!field.empty() && field.back() == ' ')
                    field.pop_back();
                if (!fileFieldNames.count(field)) return std::nullopt;
                mask.fileFields.insert(field);
                position = comma + 1;
            }
            mask.listFields.insert("files");
            // Resumes after the closing parenthesis; the next turn skips the comma that follows.
            at = close + 1;
            continue;
        }
        if (name == "files") {
            mask.fileFields = fileFieldNames;
        } else if (name != "nextPageToken" && name != "kind" && name != "incompleteSearch") {
            return std::nullopt;
        }
        mask.listFields.insert(name);
        at = end == std::string::npos ? text.size() : end;
    }
    return mask;
}

// The parts of a multipart/related body; none when it is not well-formed.
std::optional<std::vector<std::pair<std::map<std::string, std::string>, std::string>>>
multipartParts(const std::string& contentType, const std::string& body) {
    // The content type must begin with exactly this text, so no other parameter may come before
    // boundary; the rest is the boundary, with one pair of surrounding quotes dropped.
    const std::string prefix = "multipart/related; boundary=";
    if (!contentType.starts_with(prefix)) return std::nullopt;
    std::string boundary = contentType.substr(prefix.size());
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    if (boundary.empty()) return std::nullopt;
    // Each part's content ends where CRLF --boundary begins, so the CRLF before a delimiter
    // belongs to the delimiter. Example with boundary b: --b CRLF Content-Type: application/json
    // CRLF CRLF {} CRLF --b CRLF Content-Type: text/plain CRLF CRLF hi CRLF --b-- gives two parts,
    // whose contents are {} and hi.
    const std::string opening = "--" + boundary + "\r\n";
    const std::string delimiter = "\r\n--" + boundary;
    if (!body.starts_with(opening)) return std::nullopt;
    std::vector<std::pair<std::map<std::string, std::string>, std::string>> parts;
    std::size_t at = opening.size();
    while (true) {
        const auto headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string::npos) return std::nullopt;
        std::map<std::string, std::string> headers;
        // Header lines run up to the blank line. Names are lowercased, so callers look up
        // content-type whatever case the client used; a line without a colon refuses the body.
        for (std::size_t line = at; line < headersEnd;) {
            const auto lineEnd = std::min(body.find("\r\n", line), headersEnd);
            const std::string text = body.substr(line, lineEnd - line);
            const auto colon = text.find(':');
            if (colon == std::string::npos) return std::nullopt;
            std::string name = text.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            headers[name] = text.substr(text.find_first_not_of(' ', colon + 1));
            line = lineEnd + 2;
        }
        const auto contentEnd = body.find(delimiter, headersEnd + 4);
        if (contentEnd == std::string::npos) return std::nullopt;
        parts.emplace_back(headers, body.substr(headersEnd + 4, contentEnd - headersEnd - 4));
        at = contentEnd + delimiter.size();
        // -- right after a delimiter closes the body, and only nothing or one CRLF may follow it.
        if (body.compare(at, 2, "--") == 0) {
            const std::string rest = body.substr(at + 2);
            if (!rest.empty() && rest != "\r\n") return std::nullopt;
            return parts;
        }
        // Otherwise the delimiter must end its line before the next part's headers.
        if (body.compare(at, 2, "\r\n") != 0) return std::nullopt;
        at += 2;
    }
}

} // namespace

// Everything the fake knows. Every access to its members in this file is made under mutex, and the
// routes hold the State through shared_ptr copies, so it lives as long as its last holder.
struct FakeGoogleDrive::State {
    mutable std::mutex mutex;
    // Entries by id; the map sorts by id, so creation order is kept separately in order.
    std::map<std::string, Entry> entries;
    // Ids in creation order; ids of removed entries stay here and inOrder skips them.
    std::vector<std::string> order;
    // Counter that keeps ids distinct; a random tail follows it.
    int nextID = 1;
    struct Code {
        std::string challenge;
        std::string redirect;
        std::string scope;
    };
    // Codes not yet redeemed, each with the challenge, redirect address and scope it was issued
    // for.
    std::map<std::string, Code> codes;
    // The access tokens the Drive route accepts now; clearing the set is how expireAccessTokens
    // works.
    std::set<std::string> accessTokens;
    // The refresh tokens the refresh grant accepts now; clearing the set revokes them.
    std::set<std::string> refreshTokens;
    // Every token ever issued, in order, and kept when the two sets are cleared.
    std::vector<std::string> given;
    AuthorizationAnswer authorization = AuthorizationAnswer::consent;
    // Reported only as expires_in; no code here expires a token by time.
    int accessTokenLifetime = 3599;
    // Files per list page.
    std::size_t pageSize = 100;
    // Uploads still to fail on purpose, with the status and message they fail with.
    int failingUploads = 0;
    int failingUploadStatus = 500;
    std::string failingUploadMessage;
    // Largest media part a multipart upload may carry: 5 * 1024 * 1024 = 5242880 bytes.
    std::size_t multipartUploadLimit = 5 * 1024 * 1024;
    // The uploadType of each resumable start and each multipart upload, in arrival order.
    std::vector<std::string> uploadTypes;
    // A resumable upload: the method and metadata that started it, the length it announced, the bytes so far.
    struct UploadSession {
        std::string method;
        std::string fileID;
        Json metadata;
        // From X-Upload-Content-Length; when set, the finishing PUT must carry exactly this many
        // bytes.
        std::optional<std::size_t> announcedLength;
        std::string content;
    };
    std::map<std::string, UploadSession> uploadSessions; // by upload_id

    // Builds the id from the counter and six random characters, appends it to order and stores the
    // entry untrashed. The parent is not checked here, so callers that need a real folder check it
    // first.
    std::string add(const std::string& parentID, const std::string& name, const std::string& mimeType,
                    const std::string& content) {
        Entry entry{
            "1Fk" + std::to_string(nextID++) + fakeRandomText(6), name, mimeType, parentID, content, false};
        order.push_back(entry.id);
        entries[entry.id] = entry;
        return entry.id;
    }
    // Pointers into entries in creation order, skipping ids no longer present; each pointer holds
    // until its entry is erased.
    std::vector<const Entry*> inOrder() const {
        std::vector<const Entry*> found;
        for (const auto& id : order)
            if (const auto entry = entries.find(id); entry != entries.end()) found.push_back(&entry->second);
        return found;
    }
    // root is the top folder and has no entry; any other id must exist and have the folder MIME
    // type.
    bool isFolder(const std::string& id) const {
        if (id == "root") return true;
        const auto entry = entries.find(id);
        return entry != entries.end() && entry->second.mimeType == folderMimeType;
    }
    // Removes the entries whose parent is id, depth first, and then the entry itself.
    void removeTree(const std::string& id) {
        for (const auto* entry : inOrder())
            if (entry->parentID == id) removeTree(std::string(entry->id));
        entries.erase(id);
    }
    // Always issues an access token, and a refresh token when asked; both become valid and are
    // recorded in given. The refresh half comes back empty when not asked.
    std::pair<std::string, std::string> issueTokens(bool withRefresh) {
        const std::string access = "ya29." + fakeRandomText(24);
        accessTokens.insert(access);
        given.push_back(access);
        std::string refresh;
        if (withRefresh) {
            refresh = "1//0g" + fakeRandomText(24);
            refreshTokens.insert(refresh);
            given.push_back(refresh);
        }
        return {access, refresh};
    }
    // Writes only the members named in fields. size is the content length as a decimal string and
    // is left out for folders; parents is a one-element array.
    Json fileJSON(const Entry& entry, const std::set<std::string>& fields) const {
        Json file = Json::object();
        const auto wants = [&fields](const char* name) { return fields.count(name) > 0; };
        if (wants("kind")) file["kind"] = "drive#file";
        if (wants("id")) file["id"] = entry.id;
        if (wants("name")) file["name"] = entry.name;
        if (wants("mimeType")) file["mimeType"] = entry.mimeType;
        if (wants("parents")) file["parents"] = {entry.parentID};
        if (wants("size") && entry.mimeType != folderMimeType)
            file["size"] = std::to_string(entry.content.size());
        if (wants("createdTime")) file["createdTime"] = createdTime;
        if (wants("modifiedTime")) file["modifiedTime"] = driveModifiedTime;
        if (wants("trashed")) file["trashed"] = entry.trashed;
        return file;
    }
};

namespace {

// File members written when a request names no fields, and for each file of a list whose mask does
// not name them.
const std::set<std::string> defaultFileFields{"kind", "id", "name", "mimeType"};

// The identity token of the client's one user: the claims, unsigned (the fake's signature is a dummy).
std::string identityToken(const FakeGoogleDrive::Client& client) {
    // Header, claims and signature are each base64url-encoded and joined by dots, in the form of a
    // JSON Web Token; the claims name the client's id as audience and carry its email.
    const auto encode = [](const std::string& text) {
        return fakeBase64URL(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    };
    const Json claims = {{"iss", "https://accounts.google.com"},
                         {"aud", client.id},
                         {"azp", client.id},
                         {"sub", "110248495921238986420"},
                         {"email", client.email},
                         {"email_verified", true},
                         {"iat", 1700000000},
                         {"exp", 1700003600}};
    return encode(R"({"alg":"RS256","kid":"fake","typ":"JWT"})") + "." + encode(claims.dump()) + "." +
           encode("not-a-signature");
}

// Reads a comma list of file members for single-file answers, or gives the defaults when fields is
// absent. An unknown or empty item, as from a trailing comma, clears valid; the caller then
// answers 400 and ignores the set.
std::set<std::string> fileFieldsOf(const RecordedRequest& request, bool& valid) {
    valid = true;
    const auto found = request.queryItems.find("fields");
    if (found == request.queryItems.end()) return defaultFileFields;
    std::set<std::string> fields;
    std::size_t position = 0;
    const std::string& text = found->second;
    while (position <= text.size()) {
        const auto comma = std::min(text.find(',', position), text.size());
        std::string field = text.substr(position, comma - position);
        field.erase(0, field.find_first_not_of(' '));
        while (!field.empty() && field.back() == ' ')
            field.pop_back();
        if (!fileFieldNames.count(field)) valid = false;
        fields.insert(field);
        position = comma + 1;
    }
    return fields;
}

// The Drive host's files and uploads.
LocalHTTPServer::Route driveRouteOf(const std::shared_ptr<FakeGoogleDrive::State>& state) {
    // Handles one request under the lock, in this order: bearer check, path split, listing, field
    // mask, upload framing, then create, update, delete or get. The first step that fails answers
    // and returns.
    return [state](const RecordedRequest& request, httplib::Response& response) {
        std::lock_guard lock(state->mutex);
        const std::string authorization = request.header("Authorization");
        // The bearer is checked before the path, so an unknown path with a bad token gets 401, not
        // 404.
        if (!authorization.starts_with("Bearer ") || !state->accessTokens.count(authorization.substr(7))) {
            response.set_header("WWW-Authenticate", "Bearer realm=\"https://accounts.google.com/\"");
            return answerDriveError(response, 401, "authError",
                                    "Request had invalid authentication credentials. Expected OAuth 2 access "
                                    "token, login cookie or other valid authentication credential.");
        }
        const bool isUpload = request.path.starts_with(uploadPath);
        const std::string base = isUpload ? uploadPath : filesPath;
        const std::string rest = request.path.substr(base.size());
        // Only the bare prefix or one more segment is served. Example: /drive/v3/files/abc gives
        // id abc, while /drive/v3/files/abc/copy is 404.
        if (!rest.empty() && (rest[0] != '/' || rest.find('/', 1) != std::string::npos))
            return answerDriveError(response, 404, "notFound", "Not Found");
        const std::string id = rest.empty() ? "" : rest.substr(1);
        const auto query = [&request](const std::string& name) {
            const auto found = request.queryItems.find(name);
            return found == request.queryItems.end() ? std::optional<std::string>() : found->second;
        };
        bool fieldsValid = true;

        if (request.method == "GET" && id.empty()) {
            std::vector<Condition> conditions;
            if (const auto q = query("q")) {
                auto parsed = parseSearch(*q);
                if (!parsed) return answerDriveError(response, 400, "invalid", "Invalid Value");
                conditions = *parsed;
            }
            FieldMask mask{{"kind", "incompleteSearch", "nextPageToken", "files"}, defaultFileFields};
            if (const auto fields = query("fields")) {
                auto parsed = parseListMask(*fields);
                if (!parsed)
                    return answerDriveError(response, 400, "invalidParameter", "Invalid field selection");
                mask = *parsed;
            }
            std::vector<const FakeGoogleDrive::Entry*> matching;
            for (const auto* entry : state->inOrder()) {
                bool matches = true;
                for (const auto& condition : conditions) {
                    bool holds = false;
                    switch (condition.kind) {
                    case Condition::Kind::inParents:
                        holds = entry->parentID == condition.value;
                        break;
                    case Condition::Kind::name:
                        holds = entry->name == condition.value;
                        break;
                    case Condition::Kind::mimeType:
                        holds = entry->mimeType == condition.value;
                        break;
                    case Condition::Kind::trashed:
                        holds = entry->trashed == condition.flag;
                        break;
                    }
                    // A condition fails when its test agrees with negated: with != a true test
                    // fails, with = a false one. Every condition must pass; with none every entry
                    // matches, trashed ones included.
                    if (holds == condition.negated) matches = false;
                }
                if (matches) matching.push_back(entry);
            }
            std::size_t start = 0;
            // The page token is the index, in the matching list, of the page's first file; text
            // that is not a number reads as 0. Example: 250 matches with page size 100 give files
            // 0-99 and token 100, then 100-199 and token 200, then 200-249 and no token.
            if (const auto token = query("pageToken")) start = std::strtoul(token->c_str(), nullptr, 10);
            Json answer = Json::object();
            if (mask.listFields.count("kind")) answer["kind"] = "drive#fileList";
            if (mask.listFields.count("incompleteSearch")) answer["incompleteSearch"] = false;
            const std::size_t end = std::min(matching.size(), start + state->pageSize);
            if (mask.listFields.count("nextPageToken") && end < matching.size())
                answer["nextPageToken"] = std::to_string(end);
            if (mask.listFields.count("files")) {
                answer["files"] = Json::array();
                for (std::size_t at = start; at < end; ++at)
                    answer["files"].push_back(state->fileJSON(*matching[at], mask.fileFields));
            }
            return answerDriveJSON(response, 200, answer);
        }

        const auto fields = fileFieldsOf(request, fieldsValid);
        if (!fieldsValid)
            return answerDriveError(response, 400, "invalidParameter", "Invalid field selection");
        // metadata is the JSON that creates or updates a file; media, when set, becomes the file's
        // content.
        Json metadata = Json::object();
        std::optional<std::string> media;
        // The method that made the request; a resumable upload's PUT acts as the request that started it.
        std::string method = request.method;
        if (isUpload) {
            const std::string uploadType = query("uploadType").value_or("");
            // Finishing a resumable upload: a PUT to the Location given at the start carries the
            // whole content in one request.
            if (const auto uploadID = query("upload_id"); uploadType == "resumable" && uploadID) {
                const auto found = state->uploadSessions.find(*uploadID);
                if (request.method != "PUT" || found == state->uploadSessions.end())
                    return answerDriveError(response, 404, "notFound", "No upload session of that id.");
                auto& session = found->second;
                // The check uses bodyLength; a session that announced no length takes any size.
                if (session.announcedLength && *session.announcedLength != request.bodyLength)
                    return answerDriveError(response, 400, "badContent",
                                            "The content's length is not the one the session announced.");
                metadata = session.metadata;
                media = request.body;
                method = session.method;
                // The session is erased before the failure injection below, so a PUT failed on
                // purpose cannot be repeated with the same upload_id.
                state->uploadSessions.erase(found);
            } else if (uploadType == "resumable") {
                state->uploadTypes.push_back(uploadType);
                if (request.method != "POST" && request.method != "PATCH")
                    return answerDriveError(response, 405, "methodNotAllowed", "Method Not Allowed");
                // Parsed without exceptions, so a body that is not JSON, or JSON that is not an
                // object, becomes a 400 parseError.
                metadata = request.body.empty() ? Json::object() : Json::parse(request.body, nullptr, false);
                if (!metadata.is_object())
                    return answerDriveError(response, 400, "parseError", "Parse Error");
                std::optional<std::size_t> announced;
                if (request.hasHeader("X-Upload-Content-Length")) {
                    const std::string text = request.header("X-Upload-Content-Length");
                    std::size_t length = 0;
                    // The header must be a whole unsigned decimal; a sign, a space or trailing
                    // text is refused.
                    const auto [end, failure] =
                        std::from_chars(text.data(), text.data() + text.size(), length);
                    if (failure != std::errc() || end != text.data() + text.size())
                        return answerDriveError(response, 400, "badRequest",
                                                "Invalid X-Upload-Content-Length.");
                    announced = length;
                }
                const std::string uploadID = "AUpload" + fakeRandomText(16);
                state->uploadSessions[uploadID] =
                    FakeGoogleDrive::State::UploadSession{request.method, id, metadata, announced, ""};
                response.status = 200;
                // Built from the request's Host and path, so the client finishes at the same
                // server and file id; other query items of the start, such as fields, are not
                // carried into it.
                response.set_header("Location", "http://" + request.header("Host") + request.path +
                                                    "?uploadType=resumable&upload_id=" + uploadID);
                // Returns before the failure injection, so only finishing PUTs and multipart
                // uploads count down failNextUploads.
                return;
            } else if (uploadType == "multipart") {
                state->uploadTypes.push_back(uploadType);
                // Exactly two parts: JSON metadata first, then the media with a content type of
                // any kind.
                const auto parts = multipartParts(request.header("Content-Type"), request.body);
                if (!parts || parts->size() != 2 || !parts->front().first.count("content-type") ||
                    !parts->front().first.at("content-type").starts_with("application/json") ||
                    !parts->back().first.count("content-type"))
                    return answerDriveError(response, 400, "badContent", "Malformed multipart body.");
                // Only the media part counts toward the limit; larger media must go through a
                // resumable upload.
                if (parts->back().second.size() > state->multipartUploadLimit)
                    return answerDriveError(
                        response, 413, "uploadTooLarge",
                        "The content is too large for a multipart upload; use a resumable one.");
                // Metadata that is not a JSON object is refused below, where POST and PATCH need
                // one.
                metadata = Json::parse(parts->front().second, nullptr, false);
                media = parts->back().second;
            } else {
                return answerDriveError(response, 400, "badContent", "Unsupported upload type");
            }
            // Injected failures hit only after an upload was judged well-formed, one upload each,
            // until the count reaches zero.
            if (state->failingUploads > 0) {
                --state->failingUploads;
                return answerDriveError(response, state->failingUploadStatus, "failedUpload",
                                        state->failingUploadMessage);
            }
        } else if (request.method == "POST" || request.method == "PATCH") {
            // A metadata-only create or update, whose whole body is JSON.
            metadata = Json::parse(request.body, nullptr, false);
        }
        // For a finished resumable upload, method is the session's, so its PUT is judged as the
        // POST or PATCH that started it.
        if ((method == "POST" || method == "PATCH") && !metadata.is_object())
            return answerDriveError(response, 400, "parseError", "Parse Error");
        // Reads a member only when it is a string; a member of any other type counts as absent.
        const auto textMember = [&metadata](const char* name) -> std::optional<std::string> {
            if (!metadata.contains(name) || !metadata[name].is_string()) return std::nullopt;
            return metadata[name].get<std::string>();
        };

        // Create, without an id. With no parents the file goes to root; parents must be an array
        // of exactly one folder id, root counting as a folder. Name and type default to Untitled
        // and application/octet-stream, and the content to empty for a metadata-only create.
        if (method == "POST" && id.empty()) {
            std::string parent = "root";
            if (metadata.contains("parents")) {
                const auto& parents = metadata["parents"];
                if (!parents.is_array() || parents.size() != 1 || !parents[0].is_string())
                    return answerDriveError(response, 403, "cannotAddParent",
                                            "Increasing the number of parents is not allowed.");
                parent = parents[0];
                if (!state->isFolder(parent))
                    return answerDriveError(response, 404, "notFound", "File not found: " + parent + ".");
            }
            const std::string mimeType = textMember("mimeType").value_or("application/octet-stream");
            const std::string newID =
                state->add(parent, textMember("name").value_or("Untitled"), mimeType, media.value_or(""));
            return answerDriveJSON(response, 200, state->fileJSON(state->entries[newID], fields));
        }
        // Every other request needs an existing id; a trashed entry is still found.
        if (id.empty()) return answerDriveError(response, 404, "notFound", "Not Found");
        const auto found = state->entries.find(id);
        if (found == state->entries.end())
            return answerDriveError(response, 404, "notFound", "File not found: " + id + ".");
        FakeGoogleDrive::Entry& entry = found->second;
        // Update: name and type change only when given as strings, and media replaces the content.
        // Parents cannot be written here, so a move is refused.
        if (method == "PATCH") {
            if (metadata.contains("parents"))
                return answerDriveError(
                    response, 403, "fieldNotWritable",
                    "The parents field is not directly writable in update requests. Use the "
                    "addParents and removeParents parameters instead.");
            if (const auto name = textMember("name")) entry.name = *name;
            if (const auto mimeType = textMember("mimeType")) entry.mimeType = *mimeType;
            if (media) entry.content = *media;
            return answerDriveJSON(response, 200, state->fileJSON(entry, fields));
        }
        // Delete removes the entry and everything found below it; a DELETE on the upload prefix
        // falls through to 405.
        if (request.method == "DELETE" && !isUpload) {
            state->removeTree(id);
            response.status = 204;
            return;
        }
        if (request.method == "GET" && !isUpload) {
            // Without alt=media the answer is the metadata; folders have no content to download.
            if (query("alt") != "media")
                return answerDriveJSON(response, 200, state->fileJSON(entry, fields));
            if (entry.mimeType == FakeGoogleDrive::folderMimeType)
                return answerDriveError(
                    response, 403, "fileNotDownloadable",
                    "Only files with binary content can be downloaded. Use Export with Docs "
                    "Editors files.");
            response.status = 200;
            response.set_content(entry.content, "application/octet-stream");
            return;
        }
        // Any other combination, such as a POST with an id, gets 405.
        answerDriveError(response, 405, "methodNotAllowed", "Method Not Allowed");
    };
}

} // namespace

// Uses a default Client.
FakeGoogleDrive::FakeGoogleDrive() : FakeGoogleDrive(Client{}) {}

FakeGoogleDrive::FakeGoogleDrive(Client client)
    : client_(std::move(client)), state_(std::make_shared<State>()),
      signIn_(std::make_unique<LocalHTTPServer>()), drive_(std::make_unique<LocalHTTPServer>()) {
    // The routes capture copies of the State pointer and of the client, not this, so each route
    // holds the state itself.
    auto state = state_;
    const Client registered = client_;

    signIn_->route(
        "GET", "/o/oauth2/v2/auth",
        [state, registered](const RecordedRequest& request, httplib::Response& response) {
            const auto value = [&request](const std::string& name) {
                const auto found = request.queryItems.find(name);
                return found == request.queryItems.end() ? std::string() : found->second;
            };
            // Every parameter is required and checked against the registered client; any mismatch
            // is a plain-text 400 with no redirect.
            if (value("client_id") != registered.id || value("redirect_uri") != registered.redirectURI ||
                value("response_type") != "code" || value("code_challenge").empty() ||
                value("code_challenge_method") != "S256" || value("scope").empty()) {
                response.status = 400;
                response.set_content("Error 400: invalid_request", "text/plain");
                return;
            }
            // The answer comes at once: a redirect to the registered address with a fresh one-time
            // code, or with error=access_denied when a test set denial.
            std::string location = registered.redirectURI + "?";
            std::lock_guard lock(state->mutex);
            if (state->authorization == AuthorizationAnswer::denial) {
                location += "error=access_denied";
            } else {
                const std::string code = "4/0A" + fakeRandomText(16);
                // Keeps what the token exchange must match: the challenge, the redirect address
                // and the scope.
                state->codes[code] = {value("code_challenge"), value("redirect_uri"), value("scope")};
                location += "code=" + httplib::detail::encode_query_param(code) +
                            "&scope=" + httplib::detail::encode_query_param(value("scope"));
            }
            // state is echoed on both answers only when it was sent, even if empty.
            if (request.queryItems.count("state"))
                location += "&state=" + httplib::detail::encode_query_param(value("state"));
            response.status = 302;
            response.set_header("Location", location);
        });

    signIn_->route(
        "POST", "/token", [state, registered](const RecordedRequest& request, httplib::Response& response) {
            const auto fields = fakeFormFields(request.body);
            const auto refuse = [&response](int status, const std::string& error,
                                            const std::string& description) {
                answerDriveJSON(response, status, {{"error", error}, {"error_description", description}});
            };
            // The client id is checked before the lock and before the grant type, so a wrong id
            // always gives 401 invalid_client.
            if (fakeField(fields, "client_id") != registered.id)
                return refuse(401, "invalid_client", "The OAuth client was not found.");
            std::lock_guard lock(state->mutex);
            const std::string grant = fakeField(fields, "grant_type");
            std::string scope;
            bool withRefresh = false;
            if (grant == "authorization_code") {
                // The code is erased as soon as it is found, before the redirect and verifier
                // checks, so each code can be tried only once, whatever the outcome.
                const auto code = state->codes.find(fakeField(fields, "code"));
                if (code == state->codes.end()) return refuse(400, "invalid_grant", "Malformed auth code.");
                const auto issued = code->second;
                state->codes.erase(code);
                if (fakeField(fields, "redirect_uri") != issued.redirect)
                    return refuse(400, "redirect_uri_mismatch", "Bad Request");
                // fakeChallengeOf of the verifier must equal the challenge stored with the code.
                if (fakeChallengeOf(fakeField(fields, "code_verifier")) != issued.challenge)
                    return refuse(400, "invalid_grant", "Bad Request");
                scope = issued.scope;
                withRefresh = true;
            } else if (grant == "refresh_token") {
                // A refresh grant gives a new access token only and leaves the refresh token
                // valid; its scope is fixed.
                if (!state->refreshTokens.count(fakeField(fields, "refresh_token")))
                    return refuse(400, "invalid_grant", "Token has been expired or revoked.");
                scope = "openid email";
            } else {
                return refuse(400, "unsupported_grant_type", "Invalid grant_type: " + grant);
            }
            const auto [access, refresh] = state->issueTokens(withRefresh);
            // Every success carries an identity token for the registered client; refresh_token
            // appears only for the code grant.
            Json answer = {{"access_token", access},
                           {"expires_in", state->accessTokenLifetime},
                           {"scope", scope},
                           {"token_type", "Bearer"},
                           {"id_token", identityToken(registered)}};
            if (withRefresh) answer["refresh_token"] = refresh;
            answerDriveJSON(response, 200, answer);
        });

    // One route object serves both prefixes for each method; PUT is routed only on the upload
    // prefix, where it finishes resumable uploads.
    const auto driveRoute = driveRouteOf(state);
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"}) {
        drive_->route(method, filesPath + "(/.*)?", driveRoute);
        drive_->route(method, uploadPath + "(/.*)?", driveRoute);
    }
    drive_->route("PUT", uploadPath + "(/.*)?", driveRoute);
}

FakeGoogleDrive::~FakeGoogleDrive() {
    signIn_->stop();
    drive_->stop();
}

void FakeGoogleDrive::start() {
    signIn_->start();
    drive_->start();
}

std::string FakeGoogleDrive::signInBaseURL() const {
    return signIn_->baseURL();
}

std::string FakeGoogleDrive::driveBaseURL() const {
    return drive_->baseURL();
}

// The accounts and token bases both point at the sign-in server, which serves both routes.
std::vector<std::pair<std::string, std::string>> FakeGoogleDrive::settings() const {
    return {{"GOOGLE_CLIENT_ID", client_.id},
            {"GOOGLE_REDIRECT_URI", client_.redirectURI},
            {"GOOGLE_ACCOUNTS_BASE_URL", signInBaseURL()},
            {"GOOGLE_TOKEN_BASE_URL", signInBaseURL()},
            {"GOOGLE_DRIVE_API_BASE_URL", driveBaseURL()}};
}

// The parent is taken as given, with root for the top folder; returns the new id.
std::string FakeGoogleDrive::addFolder(const std::string& parentID, const std::string& name) {
    std::lock_guard lock(state_->mutex);
    return state_->add(parentID, name, folderMimeType, "");
}

std::string FakeGoogleDrive::addFile(const std::string& parentID, const std::string& name,
                                     const std::string& content, const std::string& mimeType) {
    std::lock_guard lock(state_->mutex);
    return state_->add(parentID, name, mimeType, content);
}

// Marks the entry trashed and keeps it; an unknown id is ignored. Lists still show it unless the
// search asks for trashed = false.
void FakeGoogleDrive::trash(const std::string& id) {
    std::lock_guard lock(state_->mutex);
    if (const auto found = state_->entries.find(id); found != state_->entries.end())
        found->second.trashed = true;
}

// Returns a copy, so later changes made by the routes do not reach it.
std::optional<FakeGoogleDrive::Entry> FakeGoogleDrive::entry(const std::string& id) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->entries.find(id);
    if (found == state_->entries.end()) return std::nullopt;
    return found->second;
}

// Locks only through children, so the name filter runs on the copies children returns.
std::vector<FakeGoogleDrive::Entry> FakeGoogleDrive::childrenNamed(const std::string& parentID,
                                                                   const std::string& name) const {
    std::vector<Entry> found;
    for (const auto& child : children(parentID))
        if (child.name == name) found.push_back(child);
    return found;
}

// Creation order, trashed entries included.
std::vector<FakeGoogleDrive::Entry> FakeGoogleDrive::children(const std::string& parentID) const {
    std::lock_guard lock(state_->mutex);
    std::vector<Entry> found;
    for (const auto* entry : state_->inOrder())
        if (entry->parentID == parentID) found.push_back(*entry);
    return found;
}

// Tokens valid at once, without the pages, with a refresh half.
std::pair<std::string, std::string> FakeGoogleDrive::grantTokens() {
    std::lock_guard lock(state_->mutex);
    return state_->issueTokens(true);
}

// Every access token given so far gets 401 from now on; tokens issued later work.
void FakeGoogleDrive::expireAccessTokens() {
    std::lock_guard lock(state_->mutex);
    state_->accessTokens.clear();
}

// Refresh grants with any refresh token given so far get invalid_grant.
void FakeGoogleDrive::revokeRefreshTokens() {
    std::lock_guard lock(state_->mutex);
    state_->refreshTokens.clear();
}

// Changes only the expires_in of later token answers.
void FakeGoogleDrive::setAccessTokenLifetime(int seconds) {
    std::lock_guard lock(state_->mutex);
    state_->accessTokenLifetime = seconds;
}

std::vector<std::string> FakeGoogleDrive::tokensGiven() const {
    std::lock_guard lock(state_->mutex);
    return state_->given;
}

void FakeGoogleDrive::setAuthorizationAnswer(AuthorizationAnswer answer) {
    std::lock_guard lock(state_->mutex);
    state_->authorization = answer;
}

// Clamped to at least 1, so each page advances the token.
void FakeGoogleDrive::setPageSize(std::size_t size) {
    std::lock_guard lock(state_->mutex);
    state_->pageSize = std::max<std::size_t>(size, 1);
}

// Replaces any count still pending rather than adding to it.
void FakeGoogleDrive::failNextUploads(int count, int status, const std::string& message) {
    std::lock_guard lock(state_->mutex);
    state_->failingUploads = count;
    state_->failingUploadStatus = status;
    state_->failingUploadMessage = message;
}

// A lone server with no State that answers any file id with the same generated content, for the
// one bearer token given.
std::unique_ptr<LocalHTTPServer> FakeGoogleDrive::makeMediaServer(const std::string& accessToken,
                                                                  std::size_t bytes) {
    auto server = std::make_unique<LocalHTTPServer>();
    // Each byte is computed from its index, once, so every run and every response carries the same
    // bytes.
    auto content = std::make_shared<std::string>(bytes, '\0');
    for (std::size_t index = 0; index < bytes; ++index)
        (*content)[index] = static_cast<char>(index * 31 % 251);
    server->setRequestBodies(RequestBodies::countedOnly);
    server->route("GET", filesPath + "/([^/]+)",
                  [accessToken, content](const RecordedRequest& request, httplib::Response& response) {
                      if (request.header("Authorization") != "Bearer " + accessToken)
                          return answerDriveError(response, 401, "authError",
                                                  "Request had invalid authentication credentials.");
                      // Any alt value is taken; a request without one is refused.
                      if (request.queryItems.find("alt") == request.queryItems.end())
                          return answerDriveError(response, 400, "badRequest", "Only media is served here.");
                      response.status = 200;
                      response.set_content(*content, "application/octet-stream");
                  });
    return server;
}

void FakeGoogleDrive::setMultipartUploadLimit(std::size_t bytes) {
    std::lock_guard lock(state_->mutex);
    state_->multipartUploadLimit = bytes;
}

// A copy of the recorded upload types.
std::vector<std::string> FakeGoogleDrive::uploadTypes() const {
    std::lock_guard lock(state_->mutex);
    return state_->uploadTypes;
}

// Runs the same upload handling as the full fake against a State of its own that only its routes
// reach: one valid token, no multipart limit, and only the upload prefix, so files cannot be
// listed or fetched there. New files go under root, the only folder that state holds.
std::unique_ptr<LocalHTTPServer> FakeGoogleDrive::makeUploadServer(const std::string& accessToken) {
    auto state = std::make_shared<State>();
    state->accessTokens.insert(accessToken);
    state->multipartUploadLimit = std::numeric_limits<std::size_t>::max();
    auto server = std::make_unique<LocalHTTPServer>();
    server->setRequestBodies(RequestBodies::countedOnly);
    for (const char* method : {"POST", "PATCH", "PUT"})
        server->route(method, uploadPath + "(/.*)?", driveRouteOf(state));
    return server;
}
