/*
 * Imitates Microsoft's OAuth sign-in endpoints and the OneDrive item part of Microsoft Graph, for
 * tests, on three local HTTP servers. The constructor wires the sign-in routes (authorization code
 * with PKCE, and refresh), one handler for item requests under "/v1.0/me/drive/items/...", the
 * resumable upload session route, and a download server that serves redirected content. Every
 * route and public method shares one State behind a mutex: a flat map of entries linked by parent
 * id, issued codes and tokens, pending upload sessions and download snapshots. start fills in the
 * base URLs that item answers embed. Tests seed items, inspect them and steer behaviour (page
 * size, failing uploads, token expiry) through the public methods.
 */
#include "support/cloud/FakeMicrosoftGraph.h"

#include "support/cloud/FakeOAuthTexts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// loginBaseURL appends this to the sign-in server's address, and the authorize and token routes
// sit under it.
const std::string loginPath = "/common/oauth2/v2.0";
const std::string graphPath = "/v1.0";
// Every item request must start with this; itemAddressOf strips it before splitting the rest into
// segments.
const std::string itemsPrefix = graphPath + "/me/drive/items/";
// Every created and modified time in item answers is this one fixed value, which also serves as
// each upload session's expiry.
const std::string graphModifiedTime = "2024-03-01T12:30:05Z";
// An upload session address is this path plus a random token, served by the same server that
// received the createUploadSession request.
const std::string uploadSessionPath = "/upload-session/";
// Fragments of an upload session other than the last are multiples of this.
constexpr std::size_t fragmentUnit = 320 * 1024;

// Percent-encodes a value for one path segment: letters, digits and "-._~" stay, and every other
// byte becomes "%" plus two upper-case hex digits, so "a b/c" becomes "a%20b%2Fc". Used for the
// item id in next-page links.
std::string percentEncodedSegment(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char character : text) {
        if (std::isalnum(character) || character == '-' || character == '.' || character == '_' ||
            character == '~') {
            encoded.push_back(static_cast<char>(character));
        } else {
            encoded += '%';
            // High nibble, then low nibble, index the digit table; because character is unsigned
            // char, both indexes stay within 0..15.
            encoded.push_back(digits[character >> 4]);
            encoded.push_back(digits[character & 15]);
        }
    }
    return encoded;
}

// Every Graph-style reply, success or error, goes through here as a JSON body with the given
// status.
void answerGraphJSON(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

// Builds the Graph error shape {"error":{"code","message"}}, from which clients read the code.
void answerGraphError(httplib::Response& response, int status, const std::string& code,
                      const std::string& message) {
    answerGraphJSON(response, status, {{"error", {{"code", code}, {"message", message}}}});
}

bool isValidName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\:*?\"<>|") == std::string::npos;
}

} // namespace

// The routes and the public methods take mutex before touching any field, and State's own methods
// assume it is already held.
struct FakeMicrosoftGraph::State {
    // mutable so that const public methods can lock it.
    mutable std::mutex mutex;
    // Entries by id; the root folder is never stored here and exists only as the parent id "root".
    std::map<std::string, Entry> entries;
    // Removed ids stay in this list, and childrenOf skips those that entries no longer holds, so
    // listings keep creation order.
    std::vector<std::string> order; // ids in the order they were made
    int nextID = 1;
    // One counter for all items, so each touch anywhere gives a tag that has never been used
    // before.
    int nextVersion = 1;
    // Codes waiting for exchange; each is removed on its first exchange attempt, whether that
    // attempt succeeds or not.
    std::map<std::string, std::pair<std::string, std::string>> codes; // code -> challenge, redirect
    std::set<std::string> accessTokens;
    std::set<std::string> refreshTokens;
    // Every token issued, in order, with access before refresh in each pair; tokens stay listed
    // after expiry or revocation.
    std::vector<std::string> given;
    // Filled by GET content redirects and never emptied, so a download address keeps serving the
    // snapshot it was made with.
    std::map<std::string, std::string> downloads; // download token -> content
    AuthorizationAnswer authorization = AuthorizationAnswer::consent;
    std::size_t pageSize = 200;
    // How many of the next simple PUT uploads fail with failingUploadStatus; session fragments do
    // not count against it.
    int failingUploads = 0;
    int failingUploadStatus = 500;
    // Simple PUT bodies longer than this are refused with 413.
    std::size_t simpleUploadLimit = 250'000'000;
    // Largest fragment an upload session accepts, 60 MiB.
    std::size_t fragmentLimit = 60 * 1024 * 1024;
    // An upload session: where the item goes (the item replaced, or a new one of that name) and the bytes
    // so far.
    struct UploadSession {
        // The item to overwrite, or empty to create a new file named name under parentID when the
        // session finishes.
        std::string id;
        std::string parentID;
        std::string name;
        // Unset until the first fragment arrives; after that, each fragment's Content-Range total
        // must equal it.
        std::optional<std::size_t> total;
        std::string content;
        // Advances by each request's reported body length, and every next fragment must start at
        // this offset.
        std::size_t received = 0;
    };
    std::map<std::string, UploadSession> uploadSessions; // by the token of the upload address
    // Empty until start records the servers' addresses; webUrl, next-page links and copy monitor
    // addresses are built on it.
    std::string graphBase;
    std::string downloadBase;

    // Ids run "ITEM1", "ITEM2", ... and are never reused, even after removal.
    std::string newID() { return "ITEM" + std::to_string(nextID++); }
    // Makes a fresh access and refresh pair, makes both usable at once and logs them to given;
    // older refresh tokens stay valid because nothing is removed here.
    std::pair<std::string, std::string> issueTokens() {
        const std::string access = "EwA" + fakeRandomText(24);
        const std::string refresh = "M.R3" + fakeRandomText(24);
        accessTokens.insert(access);
        refreshTokens.insert(refresh);
        given.push_back(access);
        given.push_back(refresh);
        return {access, refresh};
    }
    // Gives the entry new tags from the shared version counter: for ITEM3 at version 7, eTag is
    // {ITEM3},7 in double quotes and cTag is c:{ITEM3},7 in double quotes. Every create, content
    // change, rename and move calls this, so a client holding an old tag fails its If-Match.
    void touch(Entry& entry) {
        const std::string version = std::to_string(nextVersion++);
        entry.eTag = "\"{" + entry.id + "}," + version + "\"";
        entry.cTag = "\"c:{" + entry.id + "}," + version + "\"";
    }
    // Creates an entry without checking the parent or the name, so callers check for conflicts
    // first; returns the new id.
    std::string add(const std::string& parentID, const std::string& name, bool folder,
                    const std::string& content) {
        Entry entry{newID(), name, parentID, folder, content, "", ""};
        touch(entry);
        order.push_back(entry.id);
        entries[entry.id] = entry;
        return entry.id;
    }
    // Children in creation order, as pointers into entries; callers use them under the same lock,
    // before any of those entries is erased.
    std::vector<const Entry*> childrenOf(const std::string& parentID) const {
        std::vector<const Entry*> found;
        for (const auto& id : order) {
            const auto entry = entries.find(id);
            if (entry != entries.end() && entry->second.parentID == parentID) found.push_back(&entry->second);
        }
        return found;
    }
    // First child with exactly this name; the match is case-sensitive and nothing is decoded.
    const Entry* childNamed(const std::string& parentID, const std::string& name) const {
        for (const auto* child : childrenOf(parentID))
            if (child->name == name) return child;
        return nullptr;
    }
    // Builds the Graph-style parent path by walking parent ids up to "root": folder B inside A
    // inside the root gives "/drive/root:/A/B", and the root itself gives "/drive/root:". A
    // missing link stops the walk with whatever path has been built so far.
    std::string pathOf(const std::string& folderID) const {
        std::string path;
        for (std::string at = folderID; at != "root";) {
            const auto entry = entries.find(at);
            if (entry == entries.end()) break;
            path = "/" + entry->second.name + path;
            at = entry->second.parentID;
        }
        return "/drive/root:" + path;
    }
    // The folder a parent reference names (by id or by "/drive/root:/A/B"); none when there is none.
    std::optional<std::string> folderOfReference(const Json& reference) const {
        // When a reference has both an id and a path, the id wins.
        if (!reference.is_object()) return std::nullopt;
        if (reference.contains("id") && reference["id"].is_string()) {
            const std::string id = reference["id"];
            const auto entry = entries.find(id);
            // File ids are refused, so an item can only be moved or copied into a folder or the
            // root.
            if (id == "root" || (entry != entries.end() && entry->second.isFolder)) return id;
            return std::nullopt;
        }
        if (!reference.contains("path") || !reference["path"].is_string()) return std::nullopt;
        std::string path = reference["path"];
        const std::string rootPath = "/drive/root:";
        // Example: "/drive/root:/A/B" starts at "root", finds folder A among its children, then B
        // among A's, and answers B's id; "/drive/root:" alone answers "root". Segments are not
        // percent-decoded.
        if (!path.starts_with(rootPath)) return std::nullopt;
        std::string at = "root";
        std::size_t position = rootPath.size();
        while (position < path.size()) {
            // Empty segments from doubled or trailing slashes are skipped.
            if (path[position] == '/') {
                ++position;
                continue;
            }
            const auto end = std::min(path.find('/', position), path.size());
            const auto* child = childNamed(at, path.substr(position, end - position));
            if (!child || !child->isFolder) return std::nullopt;
            at = child->id;
            position = end;
        }
        return at;
    }
    // A name free below the parent: the name, else "name 1", "name 2", ... before the extension.
    std::string freeName(const std::string& parentID, const std::string& name) const {
        if (!childNamed(parentID, name)) return name;
        const auto dot = name.rfind('.');
        // Having no dot, or a dot only at position 0, means there is no extension: "notes" becomes
        // "notes 1" and ".env" becomes ".env 1", while "report.txt" becomes "report 1.txt", then
        // "report 2.txt". The loop ends because a folder has finitely many children.
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string extension = stem.size() == name.size() ? "" : name.substr(dot);
        for (int number = 1;; ++number) {
            const std::string candidate = stem + " " + std::to_string(number) + extension;
            if (!childNamed(parentID, candidate)) return candidate;
        }
    }
    // Erases an item and, depth first, all of its descendants; their ids stay in order and are
    // skipped from then on.
    void removeTree(const std::string& id) {
        for (const auto* child : childrenOf(id))
            removeTree(std::string(child->id));
        entries.erase(id);
    }
    // Renders an entry as Graph renders a driveItem: folders report size 0 and a live childCount,
    // and files report an octet-stream mimeType. Thumbnails appear only when $expand asks for
    // them: an empty list for folders, and for files one 96-pixel small thumbnail on the download
    // server.
    Json itemJSON(const Entry& entry, bool withThumbnails) const {
        Json item = {{"id", entry.id},
                     {"name", entry.name},
                     {"eTag", entry.eTag},
                     {"cTag", entry.cTag},
                     {"size", entry.isFolder ? 0 : entry.content.size()},
                     {"createdDateTime", graphModifiedTime},
                     {"lastModifiedDateTime", graphModifiedTime},
                     {"webUrl", graphBase + "/web/" + entry.id},
                     {"fileSystemInfo",
                      {{"createdDateTime", graphModifiedTime}, {"lastModifiedDateTime", graphModifiedTime}}},
                     {"parentReference",
                      {{"driveId", "fakedrive"},
                       {"driveType", "personal"},
                       {"id", entry.parentID},
                       {"path", pathOf(entry.parentID)}}}};
        if (entry.isFolder) {
            item["folder"] = {{"childCount", childrenOf(entry.id).size()}};
        } else {
            item["file"] = {{"mimeType", "application/octet-stream"}};
        }
        if (withThumbnails) {
            item["thumbnails"] = Json::array();
            if (!entry.isFolder)
                item["thumbnails"].push_back(
                    {{"id", "0"},
                     {"small",
                      {{"url", downloadBase + "/thumbnail/" + entry.id}, {"width", 96}, {"height", 96}}}});
        }
        return item;
    }
};

namespace {

// What a request to "/v1.0/me/drive/items/..." addresses.
struct ItemAddress {
    std::string id;                  // the item, or the parent of a path address
    std::optional<std::string> name; // "{parent}:/{name}:" addresses
    std::string action;              // "", "children", "content", "createUploadSession", "copy", "createLink"
};

// Parses the path after itemsPrefix and ignores any query.
// "/v1.0/me/drive/items/root:/a%20b.txt:/content" splits into "root:", "a%20b.txt:" and "content",
// giving id "root", name "a b.txt" and action "content".
// "/v1.0/me/drive/items/ITEM3/children?$top=5" gives id "ITEM3" and action "children". An empty
// id, an id with a colon, or more than two segments answers none, which the route turns into 400.
std::optional<ItemAddress> itemAddressOf(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    if (!path.starts_with(itemsPrefix)) return std::nullopt;
    std::vector<std::string> segments;
    // Running until at passes path.size() keeps a trailing empty segment, so "ITEM3/" yields an
    // empty action.
    for (std::size_t at = itemsPrefix.size(); at <= path.size();) {
        const auto end = std::min(path.find('/', at), path.size());
        segments.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    ItemAddress address;
    // Only content and createUploadSession accept the parent:/name: form.
    if (segments.size() == 3 && segments[0].ends_with(":") && segments[1].ends_with(":") &&
        (segments[2] == "content" || segments[2] == "createUploadSession")) {
        address.id = httplib::detail::decode_url(segments[0].substr(0, segments[0].size() - 1), false);
        address.name = httplib::detail::decode_url(segments[1].substr(0, segments[1].size() - 1), false);
        address.action = segments[2];
        return address;
    }
    if (segments.empty() || segments.size() > 2 || segments[0].empty() ||
        segments[0].find(':') != std::string::npos)
        return std::nullopt;
    address.id = httplib::detail::decode_url(segments[0], false);
    if (segments.size() == 2) address.action = segments[1];
    return address;
}

// Builds the handler for every item request. Each call holds the mutex throughout, checks the
// bearer token, resolves the address and the item, then chooses a branch by method and action; the
// first matching branch answers.
LocalHTTPServer::Route graphRouteOf(const std::shared_ptr<FakeMicrosoftGraph::State>& state) {
    return [state](const RecordedRequest& request, httplib::Response& response) {
        std::lock_guard lock(state->mutex);
        const std::string authorization = request.header("Authorization");
        // "Bearer " is seven characters long, so the rest is the token; it must be in
        // accessTokens, which expireAccessTokens empties.
        if (!authorization.starts_with("Bearer ") || !state->accessTokens.count(authorization.substr(7)))
            return answerGraphError(response, 401, "InvalidAuthenticationToken",
                                    "Access token is empty or invalid.");
        const auto address = itemAddressOf(request.target);
        if (!address) return answerGraphError(response, 400, "invalidRequest", "Invalid request.");
        // Thumbnails are expanded when "$expand=thumbnails" appears anywhere in the query.
        const bool expand = request.query.find("$expand=thumbnails") != std::string::npos;
        const auto found = state->entries.find(address->id);
        const bool isRoot = address->id == "root";
        // For path addresses this checks the parent, so a missing parent folder answers 404 before
        // the name is looked at.
        if (!isRoot && found == state->entries.end())
            return answerGraphError(response, 404, "itemNotFound", "The resource could not be found.");
        // Parsed without exceptions: a missing or malformed body becomes a discarded value, which
        // fails every is_object check below.
        const auto body = Json::parse(request.body, nullptr, false);
        const std::string method = request.method;

        // Pages of pageSize children in creation order, with the offset carried in $skiptoken.
        // With 450 children and page size 200: skip 0 gives items 0..199 and a link with
        // $skiptoken=200; the next page gives 200..399 and 400; the last gives 400..449 and no
        // link, because 600 is not below 450.
        if (method == "GET" && address->action == "children") {
            std::size_t skip = 0;
            if (const auto mark = request.query.find("$skiptoken="); mark != std::string::npos)
                skip = std::stoul(request.query.substr(mark + 11));
            const auto all = state->childrenOf(address->id);
            Json page = {{"value", Json::array()}};
            for (std::size_t index = skip; index < all.size() && index < skip + state->pageSize; ++index)
                page["value"].push_back(state->itemJSON(*all[index], expand));
            // The next link repeats $expand, so later pages keep the thumbnail form.
            if (skip + state->pageSize < all.size())
                page["@odata.nextLink"] = state->graphBase + "/me/drive/items/" +
                                          percentEncodedSegment(address->id) + "/children?" +
                                          (expand ? "$expand=thumbnails&" : "") +
                                          "$skiptoken=" + std::to_string(skip + state->pageSize);
            return answerGraphJSON(response, 200, page);
        }
        // Creates a child, which is a folder when the body has a "folder" key of any value. A name
        // clash fails with 409 unless conflictBehavior is "rename", which picks a free name.
        if (method == "POST" && address->action == "children") {
            if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
                return answerGraphError(response, 400, "invalidRequest",
                                        "The request body is not a drive item.");
            std::string name = body["name"];
            if (!isValidName(name))
                return answerGraphError(response, 400, "invalidRequest",
                                        "The name in the provided item is not valid.");
            const std::string behaviour = body.value("@microsoft.graph.conflictBehavior", "fail");
            if (state->childNamed(address->id, name)) {
                if (behaviour == "rename") {
                    name = state->freeName(address->id, name);
                } else {
                    return answerGraphError(response, 409, "nameAlreadyExists",
                                            "An item with that name already exists.");
                }
            }
            // Entries created here have empty content.
            const std::string id = state->add(address->id, name, body.contains("folder"), "");
            return answerGraphJSON(response, 201, state->itemJSON(state->entries[id], false));
        }
        // Simple upload: replaces the addressed item's content, or, with a path address, replaces
        // the named child or creates it. Checks run in this order: size limit, scripted failures,
        // name, If-Match.
        if (address->action == "content" && method == "PUT") {
            if (request.bodyLength > state->simpleUploadLimit)
                return answerGraphError(
                    response, 413, "requestTooLarge",
                    "The request is too large for a simple upload; use an upload session.");
            if (state->failingUploads > 0) {
                // A scripted failure is used up even by a request that a later check would have
                // refused.
                --state->failingUploads;
                return answerGraphError(response, state->failingUploadStatus, "generalException",
                                        "The upload failed.");
            }
            std::string id;
            if (address->name) {
                if (!isValidName(*address->name))
                    return answerGraphError(response, 400, "invalidRequest", "The name is not valid.");
                if (const auto* existing = state->childNamed(address->id, *address->name)) id = existing->id;
            } else {
                id = address->id;
            }
            const std::string ifMatch = request.header("If-Match");
            // If-Match may carry either the cTag or the eTag, and it is not checked when the file
            // is about to be created.
            if (!id.empty() && !ifMatch.empty() && ifMatch != state->entries[id].cTag &&
                ifMatch != state->entries[id].eTag)
                return answerGraphError(response, 412, "preconditionFailed",
                                        "The tag does not match the item's.");
            const bool created = id.empty();
            // A new file answers 201 and a replaced one 200; both get fresh tags from touch.
            if (created) id = state->add(address->id, *address->name, false, request.body);
            auto& entry = state->entries[id];
            entry.content = request.body;
            state->touch(entry);
            return answerGraphJSON(response, created ? 201 : 200, state->itemJSON(entry, false));
        }
        // Opens a resumable upload and answers an address on this same server, built from the
        // request's Host header plus a random token.
        if (address->action == "createUploadSession" && method == "POST") {
            FakeMicrosoftGraph::State::UploadSession session;
            if (address->name) {
                if (!isValidName(*address->name))
                    return answerGraphError(response, 400, "invalidRequest", "The name is not valid.");
                session.parentID = address->id;
                session.name = *address->name;
                if (const auto* existing = state->childNamed(address->id, *address->name))
                    session.id = existing->id;
            } else {
                // Only files can be targeted by id, because the root and folders have no content.
                if (isRoot || found->second.isFolder)
                    return answerGraphError(response, 400, "invalidRequest", "A folder has no content.");
                session.id = address->id;
            }
            const std::string ifMatch = request.header("If-Match");
            if (!session.id.empty() && !ifMatch.empty() && ifMatch != state->entries[session.id].cTag &&
                ifMatch != state->entries[session.id].eTag)
                return answerGraphError(response, 412, "preconditionFailed",
                                        "The tag does not match the item's.");
            if (!request.body.empty() && !body.is_object())
                return answerGraphError(response, 400, "invalidRequest", "The request body is not valid.");
            // Conflict behaviour defaults to "replace", so an existing file of that name is
            // overwritten when the session finishes; "fail" turns an existing target into 409, and
            // "rename" sends the upload to a new free name.
            const Json item = body.is_object() ? body.value("item", Json::object()) : Json::object();
            const std::string behaviour =
                item.is_object() ? item.value("@microsoft.graph.conflictBehavior", "replace") : "replace";
            if (!session.id.empty() && behaviour == "fail")
                return answerGraphError(response, 409, "nameAlreadyExists",
                                        "An item with that name already exists.");
            // For an id address, "rename" leaves the existing item as the target.
            if (address->name && !session.id.empty() && behaviour == "rename") {
                session.name = state->freeName(address->id, *address->name);
                session.id.clear();
            }
            // The session is stored under this token, which the upload route reads back from the
            // address.
            const std::string token = fakeRandomText(16);
            state->uploadSessions[token] = session;
            return answerGraphJSON(
                response, 200,
                {{"uploadUrl", "http://" + request.header("Host") + uploadSessionPath + token},
                 {"expirationDateTime", graphModifiedTime},
                 {"nextExpectedRanges", {"0-"}}});
        }
        // Downloads go through a redirect: the content is copied into downloads under a fresh
        // token, and the 302 points at the download server, so later changes do not alter what
        // that address returns.
        if (address->action == "content" && method == "GET") {
            if (isRoot || found->second.isFolder)
                return answerGraphError(response, 400, "invalidRequest", "A folder has no content.");
            const std::string token = fakeRandomText(12);
            state->downloads[token] = found->second.content;
            response.status = 302;
            response.set_header("Location", state->downloadBase + "/content/" + token);
            return;
        }
        // Rename and/or move: changes are applied to a copy, then the resulting name is checked in
        // the target folder while skipping the item itself, so renaming to the same name succeeds.
        // Only after every check passes does the copy replace the stored entry, with fresh tags.
        if (method == "PATCH" && address->action.empty()) {
            if (isRoot || !body.is_object())
                return answerGraphError(response, 400, "invalidRequest",
                                        "The request cannot change this item.");
            FakeMicrosoftGraph::Entry changed = found->second;
            if (body.contains("parentReference")) {
                // A reference to a missing folder or to a file answers 404 here, whereas copy
                // answers 400 for the same case.
                const auto folder = state->folderOfReference(body["parentReference"]);
                if (!folder)
                    return answerGraphError(response, 404, "itemNotFound",
                                            "The target folder does not exist.");
                changed.parentID = *folder;
            }
            if (body.contains("name")) {
                if (!body["name"].is_string() || !isValidName(body["name"]))
                    return answerGraphError(response, 400, "invalidRequest", "The name is not valid.");
                changed.name = body["name"];
            }
            if (const auto* other = state->childNamed(changed.parentID, changed.name);
                other && other->id != changed.id)
                return answerGraphError(response, 409, "nameAlreadyExists",
                                        "An item with that name already exists.");
            state->touch(changed);
            state->entries[changed.id] = changed;
            return answerGraphJSON(response, 200, state->itemJSON(changed, false));
        }
        // Deletes the item and its whole subtree; If-Match here is compared only with the eTag,
        // whereas uploads also take the cTag.
        if (method == "DELETE" && address->action.empty()) {
            if (isRoot) return answerGraphError(response, 403, "accessDenied", "The root cannot be deleted.");
            const std::string ifMatch = request.header("If-Match");
            if (!ifMatch.empty() && ifMatch != found->second.eTag)
                return answerGraphError(response, 412, "preconditionFailed",
                                        "ETag does not match current item's value.");
            state->removeTree(address->id);
            response.status = 204;
            return;
        }
        // Copy completes at once: one entry is added in the target folder with the given name or
        // the source's, the source's kind and its content, and the answer is 202 with a monitor
        // address. A name clash is allowed only when the query asks for conflictBehavior=rename.
        if (method == "POST" && address->action == "copy") {
            if (isRoot || !body.is_object())
                return answerGraphError(response, 400, "invalidRequest", "Invalid copy.");
            const auto folder = state->folderOfReference(body.value("parentReference", Json()));
            if (!folder)
                return answerGraphError(response, 400, "invalidRequest", "The target folder does not exist.");
            std::string name = body.contains("name") && body["name"].is_string() ? std::string(body["name"])
                                                                                 : found->second.name;
            if (state->childNamed(*folder, name)) {
                if (request.query.find("conflictBehavior=rename") == std::string::npos)
                    return answerGraphError(response, 409, "nameAlreadyExists",
                                            "An item with that name already exists.");
                name = state->freeName(*folder, name);
            }
            state->add(*folder, name, found->second.isFolder, found->second.content);
            response.status = 202;
            response.set_header("Location", state->graphBase + "/monitor/" + fakeRandomText(8));
            return;
        }
        if (method == "POST" && address->action == "createLink") {
            // Sharing link: a valid type returns a made-up permission with role "write" for edit
            // links and "read" otherwise, and no state changes.
            const std::string type = body.is_object() ? body.value("type", "") : "";
            if (type != "view" && type != "edit" && type != "embed")
                return answerGraphError(response, 400, "invalidRequest", "The link type is not valid.");
            return answerGraphJSON(
                response, 201,
                {{"id", "perm" + fakeRandomText(4)},
                 {"roles", {type == "edit" ? "write" : "read"}},
                 {"link",
                  {{"type", type},
                   {"scope", "anonymous"},
                   {"webUrl", state->downloadBase + "/share/" + type + "/" + address->id}}}});
        }
        // Reached by every other pairing of method and action.
        answerGraphError(response, 400, "invalidRequest", "The request is not supported.");
    };
}

// A byte range of Content-Range ("bytes 0-99/200"): first, last, total; none when it is not one.
std::optional<std::array<std::size_t, 3>> contentRangeOf(const std::string& text) {
    std::array<std::size_t, 3> values{};
    const std::string prefix = "bytes ";
    if (!text.starts_with(prefix)) return std::nullopt;
    const char* at = text.data() + prefix.size();
    const char* end = text.data() + text.size();
    // "bytes 0-99/200" parses 0, skips "-", parses 99, skips "/", parses 200; a missing number, a
    // number too large for size_t or a wrong separator answers none.
    for (std::size_t index = 0; index < values.size(); ++index) {
        const auto [next, failure] = std::from_chars(at, end, values[index]);
        if (failure != std::errc() || next == at) return std::nullopt;
        at = next;
        const char separator = index == 0 ? '-' : '/';
        if (index < 2) {
            if (at == end || *at != separator) return std::nullopt;
            ++at;
        }
    }
    // Trailing text is refused, and the range must be ordered and lie inside the total: "bytes
    // 0-99/100" passes, while "bytes 0-99/99" and "bytes 5-4/10" do not.
    if (at != end || values[0] > values[1] || values[1] >= values[2]) return std::nullopt;
    return values;
}

// The upload address of a session: byte ranges in order, with no Authorization (the address carries it).
void addUploadSessionRoute(LocalHTTPServer& server, const std::shared_ptr<FakeMicrosoftGraph::State>& state) {
    // The token captured by the pattern is the session key.
    server.route(
        "PUT", uploadSessionPath + "(.+)",
        [state](const RecordedRequest& request, httplib::Response& response) {
            std::lock_guard lock(state->mutex);
            // Any Authorization header at all is refused with 401.
            if (request.hasHeader("Authorization"))
                return answerGraphError(response, 401, "unauthenticated",
                                        "The upload address carries its own authorization.");
            const auto found = state->uploadSessions.find(request.matches[0]);
            if (found == state->uploadSessions.end())
                return answerGraphError(response, 404, "itemNotFound", "The upload session does not exist.");
            auto& session = found->second;
            const auto range = contentRangeOf(request.header("Content-Range"));
            // The range's length must equal the body length, and once a session has a total, every
            // later fragment must state the same total.
            if (!range || (*range)[1] - (*range)[0] + 1 != request.bodyLength ||
                (session.total && *session.total != (*range)[2]))
                return answerGraphError(response, 400, "invalidRange", "The Content-Range is not valid.");
            // A fragment is last when it ends at the final byte. With a total of 700000, "bytes
            // 0-327679/700000" carries 327680 bytes (320 KiB) and gets 202 with next range
            // "327680-699999"; "bytes 327680-699999/700000" then carries 372320 bytes, which is
            // not a multiple of 320 KiB but is last, so it completes the file.
            const bool last = (*range)[1] + 1 == (*range)[2];
            if (request.bodyLength > state->fragmentLimit ||
                (!last && request.bodyLength % fragmentUnit != 0))
                return answerGraphError(response, 400, "invalidRange",
                                        "A fragment is a multiple of 320 KiB, at most 60 MiB.");
            // Fragments must arrive in order with no gap or overlap; anything else answers 416 and
            // leaves the session unchanged.
            if ((*range)[0] != session.received)
                return answerGraphError(response, 416, "invalidRange",
                                        "The range does not start where the bytes received end.");
            session.total = (*range)[2];
            session.content += request.body;
            session.received += request.bodyLength;
            if (!last)
                return answerGraphJSON(
                    response, 202,
                    {{"expirationDateTime", graphModifiedTime},
                     {"nextExpectedRanges",
                      {std::to_string(session.received) + "-" + std::to_string(*session.total - 1)}}});
            // The session is copied out first because erase destroys the object that session
            // refers to.
            const auto finished = session;
            state->uploadSessions.erase(found);
            // If the target was removed while the upload was in progress, a new file is created
            // under the session's parent instead.
            const bool created = finished.id.empty() || !state->entries.count(finished.id);
            const std::string id =
                created ? state->add(finished.parentID, finished.name, false, finished.content) : finished.id;
            auto& entry = state->entries[id];
            entry.content = finished.content;
            state->touch(entry);
            answerGraphJSON(response, created ? 201 : 200, state->itemJSON(entry, false));
        });
}

} // namespace

// Delegates with a default-constructed Application.
FakeMicrosoftGraph::FakeMicrosoftGraph() : FakeMicrosoftGraph(Application{}) {}

FakeMicrosoftGraph::FakeMicrosoftGraph(Application application)
    : application_(std::move(application)), state_(std::make_shared<State>()),
      signIn_(std::make_unique<LocalHTTPServer>()), graph_(std::make_unique<LocalHTTPServer>()),
      download_(std::make_unique<LocalHTTPServer>()) {
    // The routes capture the shared State by shared_ptr and a copy of the application, never this
    // object.
    auto state = state_;
    const Application registered = application_;

    signIn_->route(
        "GET", loginPath + "/authorize",
        [state, registered](const RecordedRequest& request, httplib::Response& response) {
            // A missing query item reads as an empty string.
            const auto value = [&request](const std::string& name) {
                const auto found = request.queryItems.find(name);
                return found == request.queryItems.end() ? std::string() : found->second;
            };
            // The request must name this application and its exact redirect address, ask for a
            // code, and carry an S256 PKCE challenge; otherwise it gets a plain-text 400 and no
            // redirect.
            if (value("client_id") != registered.id || value("redirect_uri") != registered.redirectURI ||
                value("response_type") != "code" || value("code_challenge").empty() ||
                value("code_challenge_method") != "S256") {
                response.status = 400;
                response.set_content("The sign-in request is not valid for this application.", "text/plain");
                return;
            }
            const std::string state_ = value("state");
            std::string location = registered.redirectURI + "?";
            std::lock_guard lock(state->mutex);
            // setAuthorizationAnswer chooses between an access_denied redirect and a new code
            // bound to the challenge and the redirect address.
            if (state->authorization == AuthorizationAnswer::denial) {
                location += "error=access_denied&error_description=" +
                            httplib::detail::encode_query_param(
                                "The user has denied access to the scope requested by "
                                "the client application.");
            } else {
                const std::string code = "M.C" + fakeRandomText(16);
                state->codes[code] = {value("code_challenge"), value("redirect_uri")};
                location += "code=" + code;
            }
            // The client's state value is echoed back on both outcomes.
            location += "&state=" + httplib::detail::encode_query_param(state_);
            response.status = 302;
            response.set_header("Location", location);
        });

    signIn_->route(
        "POST", loginPath + "/token",
        [state, registered](const RecordedRequest& request, httplib::Response& response) {
            const auto fields = fakeFormFields(request.body);
            const auto refuse = [&response](const std::string& error, const std::string& description) {
                answerGraphJSON(
                    response, 400,
                    {{"error", error}, {"error_description", description}, {"error_codes", {70000}}});
            };
            // The client id is checked before the lock is taken and before the grant type is
            // looked at.
            if (fakeField(fields, "client_id") != registered.id)
                return refuse("invalid_client", "Unknown application.");
            std::lock_guard lock(state->mutex);
            const std::string grant = fakeField(fields, "grant_type");
            if (grant == "authorization_code") {
                const auto code = state->codes.find(fakeField(fields, "code"));
                if (code == state->codes.end()) return refuse("invalid_grant", "The code is not valid.");
                const auto [challenge, redirect] = code->second;
                // The code is erased before the remaining checks, so a wrong redirect or verifier
                // still uses it up.
                state->codes.erase(code);
                if (fakeField(fields, "redirect_uri") != redirect)
                    return refuse("invalid_grant",
                                  "The redirect address does not match the one the code was issued to.");
                // fakeChallengeOf of the submitted verifier must equal the challenge stored with
                // the code.
                if (fakeChallengeOf(fakeField(fields, "code_verifier")) != challenge)
                    return refuse("invalid_grant", "The code_verifier does not match the code_challenge.");
            } else if (grant == "refresh_token") {
                // Refresh tokens are not consumed: one stays valid after use until
                // revokeRefreshTokens.
                if (!state->refreshTokens.count(fakeField(fields, "refresh_token")))
                    return refuse("invalid_grant", "The refresh token has expired or was revoked.");
            } else {
                return refuse("unsupported_grant_type", "The grant type is not supported.");
            }
            // Both grants end the same way, with a new pair; expires_in says an hour, but nothing
            // here expires tokens by time.
            const auto [access, refresh] = state->issueTokens();
            answerGraphJSON(response, 200,
                            {{"token_type", "Bearer"},
                             {"scope", "Files.ReadWrite offline_access"},
                             {"expires_in", 3600},
                             {"ext_expires_in", 3600},
                             {"access_token", access},
                             {"refresh_token", refresh}});
        });

    // One handler serves all five methods on graph_ and sorts requests by method and action
    // itself.
    const auto graphRoute = graphRouteOf(state);
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        graph_->route(method, graphPath + "/.*", graphRoute);
    // The upload session route lives on the Graph server, matching uploadUrl being built from the
    // request's Host.
    addUploadSessionRoute(*graph_, state);

    // Serves the snapshots that GET content redirected to; an unknown token gets a bare 404.
    download_->route("GET", "/content/(.+)",
                     [state](const RecordedRequest& request, httplib::Response& response) {
                         std::lock_guard lock(state->mutex);
                         const auto found = state->downloads.find(request.matches[0]);
                         if (found == state->downloads.end()) {
                             response.status = 404;
                             return;
                         }
                         response.set_content(found->second, "application/octet-stream");
                     });
}

// Every route holds State by shared_ptr, so State lives as long as its longest holder.
FakeMicrosoftGraph::~FakeMicrosoftGraph() {
    signIn_->stop();
    graph_->stop();
    download_->stop();
}

// The servers start first and their base URLs are read afterwards; they are stored in State for
// the URLs inside answers.
void FakeMicrosoftGraph::start() {
    signIn_->start();
    graph_->start();
    download_->start();
    std::lock_guard lock(state_->mutex);
    state_->graphBase = graphBaseURL();
    state_->downloadBase = download_->baseURL();
}

std::string FakeMicrosoftGraph::loginBaseURL() const {
    return signIn_->baseURL() + loginPath;
}
std::string FakeMicrosoftGraph::graphBaseURL() const {
    return graph_->baseURL() + graphPath;
}

// Name/value pairs that point a client at this fake: application id, redirect address and both
// base URLs.
std::vector<std::pair<std::string, std::string>> FakeMicrosoftGraph::settings() const {
    return {{"ONEDRIVE_APPLICATION_ID", application_.id},
            {"ONEDRIVE_REDIRECT_URI", application_.redirectURI},
            {"MICROSOFT_LOGIN_BASE_URL", loginBaseURL()},
            {"MICROSOFT_GRAPH_BASE_URL", graphBaseURL()}};
}

// No check is made on the parent or the name, so seeded duplicates are possible; the top folder is
// addressed as "root".
std::string FakeMicrosoftGraph::addFolder(const std::string& parentID, const std::string& name) {
    std::lock_guard lock(state_->mutex);
    return state_->add(parentID, name, true, "");
}

std::string FakeMicrosoftGraph::addFile(const std::string& parentID, const std::string& name,
                                        const std::string& content) {
    std::lock_guard lock(state_->mutex);
    return state_->add(parentID, name, false, content);
}

// Returns a copy, so the caller needs no lock.
std::optional<FakeMicrosoftGraph::Entry> FakeMicrosoftGraph::entry(const std::string& id) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->entries.find(id);
    if (found == state_->entries.end()) return std::nullopt;
    return found->second;
}

std::optional<FakeMicrosoftGraph::Entry> FakeMicrosoftGraph::childNamed(const std::string& parentID,
                                                                        const std::string& name) const {
    std::lock_guard lock(state_->mutex);
    const auto* found = state_->childNamed(parentID, name);
    if (!found) return std::nullopt;
    return *found;
}

// Copies the children in creation order.
std::vector<FakeMicrosoftGraph::Entry> FakeMicrosoftGraph::children(const std::string& parentID) const {
    std::lock_guard lock(state_->mutex);
    std::vector<Entry> found;
    for (const auto* child : state_->childrenOf(parentID))
        found.push_back(*child);
    return found;
}

// Removes the item and all its descendants; an unknown id does nothing.
void FakeMicrosoftGraph::removeEntry(const std::string& id) {
    std::lock_guard lock(state_->mutex);
    state_->removeTree(id);
}

// Lets a test skip sign-in: the pair works at once and is recorded in tokensGiven.
std::pair<std::string, std::string> FakeMicrosoftGraph::grantTokens() {
    std::lock_guard lock(state_->mutex);
    return state_->issueTokens();
}

// Every access token issued so far stops working while refresh tokens keep working, so a client
// has to refresh.
void FakeMicrosoftGraph::expireAccessTokens() {
    std::lock_guard lock(state_->mutex);
    state_->accessTokens.clear();
}

void FakeMicrosoftGraph::revokeRefreshTokens() {
    std::lock_guard lock(state_->mutex);
    state_->refreshTokens.clear();
}

std::vector<std::string> FakeMicrosoftGraph::tokensGiven() const {
    std::lock_guard lock(state_->mutex);
    return state_->given;
}

void FakeMicrosoftGraph::setAuthorizationAnswer(AuthorizationAnswer answer) {
    std::lock_guard lock(state_->mutex);
    state_->authorization = answer;
}

void FakeMicrosoftGraph::setPageSize(std::size_t size) {
    std::lock_guard lock(state_->mutex);
    // Clamped to at least 1, so each page advances the offset.
    state_->pageSize = std::max<std::size_t>(size, 1);
}

// The count applies only to simple PUT uploads and replaces any count still pending.
void FakeMicrosoftGraph::failNextUploads(int count, int status) {
    std::lock_guard lock(state_->mutex);
    state_->failingUploads = count;
    state_->failingUploadStatus = status;
}

void FakeMicrosoftGraph::setSimpleUploadLimit(std::size_t bytes) {
    std::lock_guard lock(state_->mutex);
    state_->simpleUploadLimit = bytes;
}

// A separate Graph-like server with its own fresh State: only the given access token works, simple
// uploads have no size limit, and only the PUT and POST item routes plus upload sessions exist.
// Its base URLs are never set, so web addresses in its answers are bare paths such as
// "/web/ITEM1".
std::unique_ptr<LocalHTTPServer> FakeMicrosoftGraph::makeUploadServer(const std::string& accessToken) {
    auto state = std::make_shared<State>();
    state->accessTokens.insert(accessToken);
    state->simpleUploadLimit = std::numeric_limits<std::size_t>::max();
    auto server = std::make_unique<LocalHTTPServer>();
    server->setRequestBodies(RequestBodies::countedOnly);
    server->route("PUT", graphPath + "/.*", graphRouteOf(state));
    server->route("POST", graphPath + "/.*", graphRouteOf(state));
    addUploadSessionRoute(*server, state);
    return server;
}
