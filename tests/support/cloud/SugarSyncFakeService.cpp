/*
 * Imitates the SugarSync XML REST API for one account, in memory, on a LocalHTTPServer. Items live
 * in items_ under decimal id strings. Two system folders are seeded under fixed ids, and new ids
 * count up from 100. File bytes sit on disk as ID.data in the data folder. Sign-in issues refresh
 * tokens, and the authorization route trades a live refresh token for an hour-long access token.
 * Folder and file routes are wrapped by forItem, which checks the token and then finds the item
 * while holding mutex_. The knob setters and direct helpers share that mutex with the handlers.
 */
#include "support/cloud/SugarSyncFakeService.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <random>
#include <sstream>

namespace {

// These ids appear in every folder, file and user URL built below, and the route patterns in
// addRoutes are built from the same userId. Changing one changes the URL scheme throughout.
const std::string userId = "566494";
const std::string xmlType = "application/xml; charset=UTF-8";
const std::string rootFolderId = "2";
const std::string deletedFolderId = "9";

// What a request body says: its root element, the root's attributes and the text of each child element.
struct RequestDocument {
    std::string root;
    std::map<std::string, std::string> attributes;
    // Keyed by element name, so a repeated child keeps only the text of its last occurrence. A
    // child with nested elements contributes all its descendant text run together.
    std::map<std::string, std::string> children;

    // An absent child gives nullopt, and comparing nullopt with a required string is always false,
    // so a missing field never matches.
    std::optional<std::string> child(const std::string& name) const {
        const auto found = children.find(name);
        return found == children.end() ? std::nullopt : std::optional(found->second);
    }
};

// xmlNodeGetContent returns newly allocated text for the node (an element's descendant text, or an
// attribute's value), or null. The text is copied before xmlFree releases it, and null becomes an
// empty string.
std::string textOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Read the way a careful server reads: no network, no entities expanded, no document type accepted.
std::optional<RequestDocument> readRequest(const std::string& body) {
    // An empty body is refused before libxml2 is called.
    if (body.empty()) return std::nullopt;
    // NOERROR and NOWARNING keep libxml2 from printing diagnostics for malformed bodies; a parse
    // failure simply gives nullopt.
    xmlDoc* document = xmlReadMemory(body.data(), static_cast<int>(body.size()), "", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document) return std::nullopt;
    std::optional<RequestDocument> read;
    const xmlNode* root = xmlDocGetRootElement(document);
    // A document that has an internal DTD subset is refused as a whole and gives nullopt, just
    // like a parse failure.
    if (root && !document->intSubset) {
        read.emplace();
        read->root = reinterpret_cast<const char*>(root->name);
        // Attributes are read from the root element only, such as source on a fileCopy request.
        for (const xmlAttr* attribute = root->properties; attribute; attribute = attribute->next)
            read->attributes[reinterpret_cast<const char*>(attribute->name)] =
                textOf(reinterpret_cast<const xmlNode*>(attribute));
        // Only element children are kept; text, comments and whitespace between them are skipped.
        for (const xmlNode* child = root->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                read->children[reinterpret_cast<const char*>(child->name)] = textOf(child);
        }
    }
    // The tree is freed only after every string has been copied out of it.
    xmlFreeDoc(document);
    return read;
}

// Escapes the characters that would break element text or a double-quoted attribute. Apostrophes
// pass through because the output here never uses single-quoted attributes.
std::string xmlEscaped(const std::string& text) {
    std::string result;
    for (const char character : text) {
        switch (character) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result.push_back(character);
        }
    }
    return result;
}

// Only the text is escaped. The name is inserted as given, so callers pass fixed element names.
std::string element(const std::string& name, const std::string& text) {
    return "<" + name + ">" + xmlEscaped(text) + "</" + name + ">";
}

// gmtime_r converts the time to UTC. The format then appends a fixed .000 fraction and a +00:00
// offset, so sub-second precision is dropped.
std::string timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    // The formatted result is always 29 characters, which fits the 40-byte buffer with room for
    // the terminator.
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000+00:00", &parts);
    return text;
}

// Prints two 64-bit draws in hex without zero padding, so tokens vary in length up to 32 hex
// digits. The static generator is shared by every instance and request thread, which is why it is
// locked.
std::string randomHex() {
    static std::mutex lock;
    static std::mt19937_64 generator{std::random_device{}()};
    std::lock_guard guard(lock);
    std::ostringstream text;
    text << std::hex << generator() << generator();
    return text.str();
}

// A missing or unreadable file gives an empty string rather than an error. Callers that must tell
// the two apart check existence first, as storedBytes and the data route do.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Every XML answer gets the same XML declaration in front and is sent as UTF-8 application/xml.
void answerXML(httplib::Response& response, int status, const std::string& xml) {
    response.status = status;
    response.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + xml, xmlType);
}

} // namespace

// Creates the data folder if it is missing, then seeds the two system folders with an empty
// parentId. folderXML therefore omits a parent element for them. Routes are registered here, so
// they exist before start() can be called.
SugarSyncFakeService::SugarSyncFakeService(std::string dataFolder, std::string userName, std::string password)
    : dataFolder_(std::move(dataFolder)), userName_(std::move(userName)), password_(std::move(password)) {
    std::filesystem::create_directories(dataFolder_);
    const std::string created = timestamp(std::chrono::system_clock::now());
    items_[rootFolderId] = Item{true, "Magic Briefcase", "", "", created, 0};
    items_[deletedFolderId] = Item{true, "Deleted Files", "", "", created, 0};
    addRoutes();
}

void SugarSyncFakeService::start() {
    server_.start();
}

// Example: id 105 gives BASEURL/folder/:sc:USERID:105, and idOfURL recovers 105 as the text after
// the last colon.
std::string SugarSyncFakeService::folderURL(const std::string& id) const {
    return baseURL() + "/folder/:sc:" + userId + ":" + id;
}

std::string SugarSyncFakeService::fileURL(const std::string& id) const {
    return baseURL() + "/file/:sc:" + userId + ":" + id;
}

// The bytes of file ID live at DATAFOLDER/ID.data. No code path here writes a data file for a
// folder.
std::string SugarSyncFakeService::dataPath(const std::string& id) const {
    return dataFolder_ + "/" + id + ".data";
}

std::string SugarSyncFakeService::userURL() const {
    return baseURL() + "/user/" + userId;
}

std::string SugarSyncFakeService::magicBriefcaseURL() const {
    return folderURL(rootFolderId);
}

// Every caller holds mutex_. Ids only ever count up, so deleted ids are never reused and numeric
// order is creation order.
std::string SugarSyncFakeService::newId() {
    return std::to_string(nextId_++);
}

namespace {
// The id at the end of a folder or file URL of this service ("…:sc:566494:ID").
std::string idOfURL(const std::string& url) {
    // Only the text after the last colon is kept, so ":sc:X:105" gives "105". A URL with no colon
    // gives an empty id, which is never an items_ key made by newId.
    const auto colon = url.rfind(':');
    return colon == std::string::npos ? "" : url.substr(colon + 1);
}
} // namespace

// The id taken from parentURL is stored as the parent without being looked up in items_.
std::string SugarSyncFakeService::addFolder(const std::string& parentURL, const std::string& name) {
    std::lock_guard lock(mutex_);
    const std::string id = newId();
    items_[id] = Item{true, name, "", idOfURL(parentURL), timestamp(std::chrono::system_clock::now()), 0};
    return folderURL(id);
}

// The file starts at one version, matching the bytes written to its data file at once. The item
// insert and the file write happen under the same lock.
std::string SugarSyncFakeService::addFile(const std::string& parentURL, const std::string& name,
                                          const std::string& mediaType, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    const std::string id = newId();
    items_[id] =
        Item{false, name, mediaType, idOfURL(parentURL), timestamp(std::chrono::system_clock::now()), 1};
    std::ofstream(dataPath(id), std::ios::binary) << bytes;
    return fileURL(id);
}

// Reads the data file for the id in the URL directly. An unknown URL, or a file with no data file,
// gives nullopt.
std::optional<std::string> SugarSyncFakeService::storedBytes(const std::string& fileURL) const {
    const std::string path = dataPath(idOfURL(fileURL));
    if (!std::filesystem::exists(path)) return std::nullopt;
    return readFile(path);
}

// Ids are strings, so items_ iterates in text order ("1000" comes before "200"). The numeric sort
// restores creation order.
std::vector<SugarSyncFakeService::Entry> SugarSyncFakeService::children(const std::string& folderURL) const {
    std::lock_guard lock(mutex_);
    const std::string parentId = idOfURL(folderURL);
    std::vector<std::pair<int, Entry>> found;
    for (const auto& [id, item] : items_) {
        if (item.parentId != parentId) continue;
        found.emplace_back(std::stoi(id), Entry{item.isFolder ? this->folderURL(id) : fileURL(id),
                                                item.isFolder, item.name});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& one, const auto& other) { return one.first < other.first; });
    std::vector<Entry> entries;
    for (auto& [number, entry] : found)
        entries.push_back(std::move(entry));
    return entries;
}

// Returns a copy, so callers can read it without holding the lock. Order is issue order, and
// revoked tokens stay listed.
std::vector<std::string> SugarSyncFakeService::issuedRefreshTokens() const {
    std::lock_guard lock(mutex_);
    return refreshTokenOrder_;
}

std::vector<std::string> SugarSyncFakeService::issuedAccessTokens() const {
    std::lock_guard lock(mutex_);
    return accessTokenOrder_;
}

// Stored as application id, access key id and private key, in that order. Sign-in checks all
// three, but token requests check only the last two.
void SugarSyncFakeService::requireApplicationKeys(std::string applicationId, std::string accessKeyId,
                                                  std::string privateAccessKey) {
    std::lock_guard lock(mutex_);
    requiredKeys_ = std::vector<std::string>{std::move(applicationId), std::move(accessKeyId),
                                             std::move(privateAccessKey)};
}

void SugarSyncFakeService::setLocationOmitted(bool omitted) {
    std::lock_guard lock(mutex_);
    locationOmitted_ = omitted;
}

void SugarSyncFakeService::setLocationText(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    locationText_ = std::move(text);
}

void SugarSyncFakeService::setTokenExpirationText(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    expirationText_ = std::move(text);
}

void SugarSyncFakeService::setTokenAnswerBody(std::optional<std::string> body) {
    std::lock_guard lock(mutex_);
    tokenAnswerBody_ = std::move(body);
}

// Only the live set is cleared. refreshTokenOrder_ keeps the history for issuedRefreshTokens.
void SugarSyncFakeService::revokeIssuedRefreshTokens() {
    std::lock_guard lock(mutex_);
    refreshTokens_.clear();
}

// A default time_point is the clock's epoch, which is earlier than now, so authorized() refuses
// every existing token. Tokens issued later still get a fresh hour.
void SugarSyncFakeService::expireIssuedAccessTokens() {
    std::lock_guard lock(mutex_);
    for (auto& [token, expiry] : accessTokens_)
        expiry = std::chrono::system_clock::time_point();
}

void SugarSyncFakeService::setRejectEveryAccessToken(bool rejected) {
    std::lock_guard lock(mutex_);
    rejectEveryAccessToken_ = rejected;
}

// Every caller holds mutex_ while this reads the location knobs. locationOmitted_ takes precedence
// over locationText_, and either knob changes only the header: the item or token is still made.
void SugarSyncFakeService::answerCreated(httplib::Response& response, const std::string& location) const {
    response.status = 201;
    if (!locationOmitted_) response.set_header("Location", locationText_.value_or(location));
}

// The body is parsed before the lock is taken, and a missing or wrong root (anything other than
// appAuthorization) answers 400.
void SugarSyncFakeService::signIn(const RecordedRequest& request, httplib::Response& response) {
    const auto document = readRequest(request.body);
    if (!document || document->root != "appAuthorization") {
        response.status = 400;
        return;
    }
    std::lock_guard lock(mutex_);
    // With no required keys, any application values pass. Otherwise all three children must be
    // present and equal to the stored keys.
    const bool keysAccepted = !requiredKeys_ || (document->child("application") == (*requiredKeys_)[0] &&
                                                 document->child("accessKeyId") == (*requiredKeys_)[1] &&
                                                 document->child("privateAccessKey") == (*requiredKeys_)[2]);
    // Wrong keys and wrong credentials both answer a bare 401, so a client cannot tell them apart.
    if (!keysAccepted || document->child("username") != userName_ ||
        document->child("password") != password_) {
        response.status = 401;
        return;
    }
    // The refresh token is a URL under this server. It stays live until revokeIssuedRefreshTokens,
    // and the client receives it only through the Location header.
    const std::string refreshToken = baseURL() + "/app-authorization/A" + randomHex();
    refreshTokens_.insert(refreshToken);
    refreshTokenOrder_.push_back(refreshToken);
    answerCreated(response, refreshToken);
}

// Accepts only a tokenAuthRequest root. The application id is not checked here, only the key pair
// and that the refresh token is in the live set.
void SugarSyncFakeService::issueAccessToken(const RecordedRequest& request, httplib::Response& response) {
    const auto document = readRequest(request.body);
    if (!document || document->root != "tokenAuthRequest") {
        response.status = 400;
        return;
    }
    std::lock_guard lock(mutex_);
    const bool keysAccepted = !requiredKeys_ || (document->child("accessKeyId") == (*requiredKeys_)[1] &&
                                                 document->child("privateAccessKey") == (*requiredKeys_)[2]);
    const auto refreshToken = document->child("refreshToken");
    if (!keysAccepted || !refreshToken || refreshTokens_.count(*refreshToken) == 0) {
        response.status = 401;
        return;
    }
    const auto now = std::chrono::system_clock::now();
    const std::string accessToken = baseURL() + "/authorization/" + randomHex();
    // The token expires one hour after this instant, and the same instant feeds the default
    // expiration text, so the two agree.
    accessTokens_[accessToken] = now + std::chrono::hours(1);
    accessTokenOrder_.push_back(accessToken);
    // answerCreated sets 201 and Location first, then answerXML sets the body and sets 201 again.
    // tokenAnswerBody_ replaces the whole authorization element, while expirationText_ replaces
    // only the expiration text.
    answerCreated(response, accessToken);
    answerXML(response, 201,
              tokenAnswerBody_.value_or(
                  "<authorization>" +
                  element("expiration", expirationText_.value_or(timestamp(now + std::chrono::hours(1)))) +
                  element("user", userURL()) + "</authorization>"));
}

// The Authorization header is compared to the whole token string, with no scheme prefix. Passing
// needs rejectEveryAccessToken_ off, a known token, and the current time strictly before its
// expiry.
bool SugarSyncFakeService::authorized(const RecordedRequest& request, httplib::Response& response) const {
    std::lock_guard lock(mutex_);
    const auto token = accessTokens_.find(request.header("Authorization"));
    if (!rejectEveryAccessToken_ && token != accessTokens_.end() &&
        std::chrono::system_clock::now() < token->second)
        return true;
    answerXML(response, 401, "<error>Authorization required</error>");
    return false;
}

// Callers hold mutex_ and pass ids already found, since items_.at throws for an unknown id. The
// seeded folders have an empty parentId and so get no parent element.
std::string SugarSyncFakeService::folderXML(const std::string& id) const {
    const Item& folder = items_.at(id);
    const std::string url = folderURL(id);
    return "<folder>" + element("displayName", folder.name) + element("dsid", "/sc/" + userId + "/" + id) +
           element("timeCreated", folder.timeCreated) +
           (folder.parentId.empty() ? "" : element("parent", folderURL(folder.parentId))) +
           element("collections", url + "/contents?type=folder") +
           element("files", url + "/contents?type=file") + element("contents", url + "/contents") +
           "<sharing enabled=\"false\"/></folder>";
}

// Size and presentOnServer come from the data file on disk. A file made by POST with no upload yet
// reports size 0 and presentOnServer false. lastModified repeats the creation time.
std::string SugarSyncFakeService::fileXML(const std::string& id) const {
    const Item& file = items_.at(id);
    const std::string url = fileURL(id);
    const bool present = std::filesystem::exists(dataPath(id));
    const auto size = present ? std::filesystem::file_size(dataPath(id)) : 0;
    return "<file>" + element("displayName", file.name) + element("dsid", "/sc/" + userId + "/" + id) +
           element("timeCreated", file.timeCreated) + element("parent", folderURL(file.parentId)) +
           element("size", std::to_string(size)) + element("lastModified", file.timeCreated) +
           element("mediaType", file.mediaType) + element("presentOnServer", present ? "true" : "false") +
           element("fileData", url + "/data") + element("versions", url + "/version") +
           "<publicLink enabled=\"false\"/></file>";
}

// Lists the direct children of id. A type of "folder" or "file" filters by kind, and any other
// value, including empty, lists both. There is no paging: start is 0, hasMore is false and end is
// the count.
std::string SugarSyncFakeService::contentsXML(const std::string& id, const std::string& type) const {
    std::vector<std::pair<int, std::string>> children;
    for (const auto& [childId, item] : items_) {
        if (item.parentId != id) continue;
        if ((type == "folder" && !item.isFolder) || (type == "file" && item.isFolder)) continue;
        children.emplace_back(std::stoi(childId), childId);
    }
    std::sort(children.begin(), children.end());
    std::string entries;
    for (const auto& [number, childId] : children) {
        const Item& item = items_.at(childId);
        if (item.isFolder) {
            entries += "<collection type=\"folder\">" + element("displayName", item.name) +
                       element("ref", folderURL(childId)) +
                       element("contents", folderURL(childId) + "/contents") + "</collection>";
        } else {
            const bool present = std::filesystem::exists(dataPath(childId));
            entries +=
                "<file>" + element("displayName", item.name) + element("ref", fileURL(childId)) +
                element("size", std::to_string(present ? std::filesystem::file_size(dataPath(childId)) : 0)) +
                element("lastModified", item.timeCreated) + element("mediaType", item.mediaType) +
                element("presentOnServer", present ? "true" : "false") +
                element("fileData", fileURL(childId) + "/data") + "</file>";
        }
    }
    return "<collectionContents start=\"0\" hasMore=\"false\" end=\"" + std::to_string(children.size()) +
           "\">" + entries + "</collectionContents>";
}

// Both patterns capture the numeric id, and forItem looks up request.matches.at(0) as the item
// key.
void SugarSyncFakeService::addRoutes() {
    const std::string folderPath = "/folder/:sc:" + userId + ":([0-9]+)";
    const std::string filePath = "/file/:sc:" + userId + ":([0-9]+)";
    // Runs a route for a known item of that kind once the request is authorized; else 401 or 404.
    const auto forItem = [this](bool isFolder, auto handler) {
        return [this, isFolder, handler](const RecordedRequest& request, httplib::Response& response) {
            // The token is checked before the lock is taken, because authorized() locks mutex_
            // itself and std::mutex is not recursive.
            if (!authorized(request, response)) return;
            std::lock_guard lock(mutex_);
            const auto found = items_.find(request.matches.at(0));
            // A folder id on a file route, or a file id on a folder route, answers 404 just like
            // an unknown id.
            if (found == items_.end() || found->second.isFolder != isFolder) {
                response.status = 404;
                return;
            }
            // The handler runs with mutex_ still held. It may use items_, newId and answerCreated
            // directly, but must not call anything that locks again.
            handler(request, response, found->first, found->second);
        };
    };

    server_.route(
        "POST", "/app-authorization",
        [this](const RecordedRequest& request, httplib::Response& response) { signIn(request, response); });
    server_.route("POST", "/authorization",
                  [this](const RecordedRequest& request, httplib::Response& response) {
                      issueAccessToken(request, response);
                  });
    server_.route(
        "GET", "/user/" + userId, [this](const RecordedRequest& request, httplib::Response& response) {
            if (!authorized(request, response)) return;
            // webArchive and mobilePhotos point at folder ids that are never seeded in items_, so
            // fetching them answers 404.
            const std::string user = baseURL() + "/user/" + userId;
            answerXML(response, 200,
                      "<user>" + element("username", userName_) + element("nickname", "jdoe") +
                          "<quota><limit>2000000000</limit><usage>38574093</usage></quota>" +
                          element("workspaces", user + "/workspaces/contents") +
                          element("syncfolders", user + "/folders/contents") +
                          element("deleted", folderURL(deletedFolderId)) +
                          element("magicBriefcase", folderURL(rootFolderId)) +
                          element("webArchive", folderURL("1")) + element("mobilePhotos", folderURL("3")) +
                          element("albums", user + "/albums/contents") +
                          element("recentActivities", user + "/recentActivities/contents") +
                          element("receivedShares", user + "/receivedShares/contents") +
                          element("publicLinks", user + "/publicLinks/contents") +
                          element("maximumPublicLinkSize", "25") + "</user>");
        });

    server_.route(
        "GET", folderPath,
        forItem(true, [this](const RecordedRequest&, httplib::Response& response, const std::string& id,
                             Item&) { answerXML(response, 200, folderXML(id)); }));
    server_.route("GET", folderPath + "/contents",
                  forItem(true, [this](const RecordedRequest& request, httplib::Response& response,
                                       const std::string& id, Item&) {
                      // With no type query, the folder's folders and files are both listed.
                      const auto type = request.queryItems.find("type");
                      answerXML(response, 200,
                                contentsXML(id, type == request.queryItems.end() ? "" : type->second));
                  }));
    server_.route(
        "POST", folderPath,
        forItem(true, [this](const RecordedRequest& request, httplib::Response& response,
                             const std::string& parentId, Item&) {
            // displayName is required for every kind of creation; the root element then selects
            // folder, file or fileCopy.
            const auto document = readRequest(request.body);
            const auto name = document ? document->child("displayName") : std::nullopt;
            if (!name) {
                response.status = 400;
                return;
            }
            const std::string created = timestamp(std::chrono::system_clock::now());
            if (document->root == "folder") {
                const std::string id = newId();
                items_[id] = Item{true, *name, "", parentId, created, 0};
                return answerCreated(response, folderURL(id));
            }
            if (document->root == "file") {
                const std::string id = newId();
                // A file made this way has no data file and zero versions until PUT on its data
                // stores bytes.
                items_[id] =
                    Item{false, *name, document->child("mediaType").value_or(""), parentId, created, 0};
                return answerCreated(response, fileURL(id));
            }
            // fileCopy names its original by URL in the source attribute, and only the id after
            // the last colon is used.
            const auto source = document->attributes.find("source");
            const auto original =
                source == document->attributes.end() ? items_.end() : items_.find(idOfURL(source->second));
            // An unknown root, a missing or unknown source, or a folder as the source each answer
            // 400.
            if (document->root != "fileCopy" || original == items_.end() || original->second.isFolder) {
                response.status = 400;
                return;
            }
            const std::string id = newId();
            // The copy starts at version 1 and takes the original's bytes. If the original has no
            // data file, the copy error is ignored and the new file has none either.
            items_[id] = Item{false, *name, original->second.mediaType, parentId, created, 1};
            std::error_code ignored;
            std::filesystem::copy_file(dataPath(original->first), dataPath(id), ignored);
            answerCreated(response, fileURL(id));
        }));

    // An update renames, retypes and moves; a parent must be a folder of this account.
    const auto update = [this](const RecordedRequest& request, Item& item) {
        // An unreadable body fails the update. An empty parent text leaves the parent unchanged,
        // and mediaType is ignored for folders.
        const auto document = readRequest(request.body);
        if (!document) return false;
        if (auto name = document->child("displayName")) item.name = *name;
        if (auto type = document->child("mediaType"); type && !item.isFolder) item.mediaType = *type;
        if (auto parent = document->child("parent"); parent && !parent->empty()) {
            const auto found = items_.find(idOfURL(*parent));
            // A parent id that is unknown, or that names a file, fails the update with 400.
            if (found == items_.end() || !found->second.isFolder) return false;
            item.parentId = found->first;
        }
        return true;
    };
    // Folder updates answer 204 with no body, while file updates answer 200 with the file's XML.
    server_.route("PUT", folderPath,
                  forItem(true, [update](const RecordedRequest& request, httplib::Response& response,
                                         const std::string&, Item& folder) {
                      response.status = update(request, folder) ? 204 : 400;
                  }));
    server_.route("PUT", filePath,
                  forItem(false, [this, update](const RecordedRequest& request, httplib::Response& response,
                                                const std::string& id, Item& file) {
                      if (!update(request, file)) {
                          response.status = 400;
                          return;
                      }
                      answerXML(response, 200, fileXML(id));
                  }));

    server_.route("DELETE", folderPath,
                  forItem(true, [this](const RecordedRequest&, httplib::Response& response,
                                       const std::string& id, Item&) {
                      // Only this entry is erased; items whose parentId named it are left in
                      // items_.
                      items_.erase(id);
                      response.status = 204;
                  }));
    server_.route("DELETE", filePath,
                  forItem(false, [this](const RecordedRequest&, httplib::Response& response,
                                        const std::string& id, Item&) {
                      std::error_code ignored;
                      // The data file is removed first, with errors ignored, so a file that never
                      // had bytes still deletes.
                      std::filesystem::remove(dataPath(id), ignored);
                      items_.erase(id);
                      response.status = 204;
                  }));

    server_.route(
        "GET", filePath,
        forItem(false, [this](const RecordedRequest&, httplib::Response& response, const std::string& id,
                              Item&) { answerXML(response, 200, fileXML(id)); }));
    server_.route("GET", filePath + "/data",
                  forItem(false, [this](const RecordedRequest&, httplib::Response& response,
                                        const std::string& id, Item& file) {
                      // A file with no stored bytes answers 404 here even though the file entry
                      // exists. Bytes are served with the item's mediaType.
                      if (!std::filesystem::exists(dataPath(id))) {
                          response.status = 404;
                          return;
                      }
                      response.status = 200;
                      response.set_content(readFile(dataPath(id)), file.mediaType);
                  }));
    server_.route("PUT", filePath + "/data",
                  forItem(false, [this](const RecordedRequest& request, httplib::Response& response,
                                        const std::string& id, Item& file) {
                      // Each upload truncates and rewrites the data file and counts one more
                      // version; earlier bytes are not kept.
                      std::ofstream(dataPath(id), std::ios::binary | std::ios::trunc) << request.body;
                      ++file.versions;
                      response.status = 204;
                  }));
    server_.route("GET", filePath + "/version",
                  forItem(false, [this](const RecordedRequest&, httplib::Response& response,
                                        const std::string& id, Item& file) {
                      std::string versions;
                      // Lists one entry per counted version, numbered from 1, all sharing the
                      // current mediaType and creation time. Zero versions gives an empty list.
                      for (int version = 1; version <= file.versions; ++version) {
                          const std::string url = fileURL(id) + "/version/" + std::to_string(version);
                          versions += "<fileVersion>" + element("mediaType", file.mediaType) +
                                      element("ref", url) + element("lastModified", file.timeCreated) +
                                      element("presentOnServer", "true") +
                                      element("fileData", url + "/data") + "</fileVersion>";
                      }
                      answerXML(response, 200, "<fileVersions>" + versions + "</fileVersions>");
                  }));
    server_.route("POST", filePath + "/version",
                  forItem(false, [this](const RecordedRequest&, httplib::Response& response,
                                        const std::string& id, Item& file) {
                      // Only the counter grows; no bytes are stored. Example: a file at version 2
                      // moves to 3, and Location ends in /version/3.
                      ++file.versions;
                      answerCreated(response, fileURL(id) + "/version/" + std::to_string(file.versions));
                  }));
}
