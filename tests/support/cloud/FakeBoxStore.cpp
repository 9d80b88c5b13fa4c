/*
 * Keeps an in-memory Box-like account for tests: items in a map keyed by id with folder "0" as
 * root, a set of one-time OAuth codes, a set of valid access tokens, a map from each refresh token
 * to its access token, and download tickets mapping random texts to file ids. Each public member
 * function that reads or changes the store takes the one mutex for its whole body. The private
 * helpers (nextID, isFolder, childNamed, removeTree) take no lock and expect the caller to hold
 * it. Item changes return a FakeBoxChange holding the status, error code and message a handler can
 * send back as they are.
 */
#include "support/cloud/FakeBoxStore.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Returns 32 lowercase hex characters, two for each of 16 random bytes; codes, tokens and download
// tickets all use it.
std::string randomText() {
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    std::string text;
    for (unsigned char byte : bytes) {
        char digits[3];
        // digits has room for two hex characters plus the terminator, so the byte 10 writes "0a".
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// UTC to the second, written with an explicit "+00:00" offset; gmtime_r fills the caller's struct
// rather than shared static storage.
std::string timestampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &parts);
    return text;
}

// A failed change: only status, code and message are set, while item and conflict stay empty.
FakeBoxChange refusal(int status, std::string code, std::string message) {
    FakeBoxChange change;
    change.status = status;
    change.code = std::move(code);
    change.message = std::move(message);
    return change;
}

FakeBoxChange notFound() {
    return refusal(404, "not_found", "Not Found");
}

} // namespace

// The root has an empty parentID, so children("") lists only the root, and createItem under "0"
// works from the start.
FakeBoxStore::FakeBoxStore() {
    FakeBoxItem root;
    root.id = "0";
    root.type = "folder";
    root.name = "All Files";
    root.createdAt = root.modifiedAt = timestampNow();
    items_[root.id] = root;
}

// Length is counted in bytes, so 255 passes and 256 fails, and a multibyte UTF-8 name reaches the
// limit with fewer letters. Only "/" and "\" are refused as characters.
bool FakeBoxStore::isValidName(const std::string& name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.front() != ' ' && name.back() != ' ';
}

// EVP_Digest writes 20 bytes for SHA-1 into a buffer sized for any digest and reports that count
// in length, which gives 40 hex characters.
std::string FakeBoxStore::sha1Of(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    std::string text;
    for (unsigned int index = 0; index < length; ++index) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", digest[index]);
        text += digits;
    }
    return text;
}

// lastID_ starts at 1000000000, so the first id is "1000000001". Ids only grow, so a removed
// item's id is not handed out again. The caller holds the mutex.
std::string FakeBoxStore::nextID() {
    return std::to_string(++lastID_);
}

// False both for an unknown id and for a file or web link. The caller holds the mutex.
bool FakeBoxStore::isFolder(const std::string& id) const {
    const auto found = items_.find(id);
    return found != items_.end() && found->second.type == "folder";
}

// Linear scan over every item, under the caller's lock. The length test rejects most names before
// the byte-by-byte comparison that ignores case, so "Report.TXT" matches "report.txt".
std::optional<FakeBoxItem> FakeBoxStore::childNamed(const std::string& parentID,
                                                    const std::string& name) const {
    for (const auto& [id, item] : items_) {
        // The service compares names without regard to case.
        if (item.parentID != parentID || item.name.size() != name.size()) continue;
        if (std::equal(item.name.begin(), item.name.end(), name.begin(), [](char left, char right) {
                return std::tolower(static_cast<unsigned char>(left)) ==
                       std::tolower(static_cast<unsigned char>(right));
            }))
            return item;
    }
    return std::nullopt;
}

FakeBoxChange FakeBoxStore::createItem(const std::string& parentID, const std::string& name,
                                       const std::string& type, std::string content, std::size_t size,
                                       std::string sha1) {
    std::lock_guard lock(mutex_);
    // The checks run in this order, so an unknown parent answers 404 even when the name is also
    // invalid.
    if (!isFolder(parentID)) return notFound();
    if (!isValidName(name)) return refusal(400, "item_name_invalid", "Item name invalid");
    // The 409 carries the item already holding the name, so a caller can report it.
    if (auto taken = childNamed(parentID, name)) {
        FakeBoxChange change = refusal(409, "item_name_in_use", "Item with the same name already exists");
        change.conflict = taken;
        return change;
    }
    FakeBoxItem item;
    item.id = nextID();
    item.type = type;
    item.name = name;
    item.parentID = parentID;
    // A file given size 0 takes its content's length. A nonzero size is kept even with empty
    // content, so a file can be described without its bytes.
    item.size = type == "file" && size == 0 ? content.size() : size;
    // A hash is computed only when none was passed and the size matches the content, e.g. size 5
    // with "hello". A size that differs from the content keeps the passed sha1, which may be
    // empty.
    item.sha1 =
        type == "file" && sha1.empty() && item.size == content.size() ? sha1Of(content) : std::move(sha1);
    item.content = std::move(content);
    item.createdAt = item.modifiedAt = timestampNow();
    items_[item.id] = item;
    FakeBoxChange change;
    change.status = 201;
    change.item = item;
    return change;
}

FakeBoxChange FakeBoxStore::renameItem(const std::string& id, const std::string& newName) {
    std::lock_guard lock(mutex_);
    const auto found = items_.find(id);
    // The root answers 404 here, just like an id that does not exist.
    if (found == items_.end() || id == "0") return notFound();
    if (!isValidName(newName)) return refusal(400, "item_name_invalid", "Item name invalid");
    // A match on the item itself is allowed, so a rename that only changes case ("a.txt" to
    // "A.txt") succeeds.
    if (auto taken = childNamed(found->second.parentID, newName); taken && taken->id != id) {
        FakeBoxChange change = refusal(409, "item_name_in_use", "Item with the same name already exists");
        change.conflict = taken;
        return change;
    }
    found->second.name = newName;
    found->second.modifiedAt = timestampNow();
    // Of the functions here, only renameItem raises sequence.
    ++found->second.sequence;
    FakeBoxChange change;
    change.status = 200;
    change.item = found->second;
    return change;
}

FakeBoxChange FakeBoxStore::removeFile(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto found = items_.find(id);
    // A folder id answers 404 here; folders are removed through removeFolder.
    if (found == items_.end() || found->second.type != "file") return notFound();
    items_.erase(found);
    FakeBoxChange change;
    change.status = 204;
    return change;
}

FakeBoxChange FakeBoxStore::removeFolder(const std::string& id, bool recursive) {
    std::lock_guard lock(mutex_);
    if (id == "0")
        return refusal(403, "access_denied_insufficient_permissions",
                       "Access denied - insufficient permission");
    if (!isFolder(id)) return notFound();
    // Empty means no stored item names this folder as its parent, found by scanning every item.
    const bool empty = std::none_of(items_.begin(), items_.end(),
                                    [&](const auto& entry) { return entry.second.parentID == id; });
    if (!empty && !recursive) return refusal(400, "folder_not_empty", "Cannot delete - folder not empty");
    removeTree(id);
    FakeBoxChange change;
    change.status = 204;
    return change;
}

// Depth first: it gathers the child ids before recursing, so it never erases while iterating
// items_, and it erases children before their parent. The caller holds the mutex.
void FakeBoxStore::removeTree(const std::string& id) {
    std::vector<std::string> children;
    for (const auto& [childID, item] : items_)
        if (item.parentID == id) children.push_back(childID);
    for (const auto& child : children)
        removeTree(child);
    items_.erase(id);
}

std::optional<FakeBoxItem> FakeBoxStore::item(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto found = items_.find(id);
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

FakeBoxItem FakeBoxStore::makeItem(std::string type, std::string name, std::string parentID,
                                   std::string content) {
    FakeBoxItem item;
    item.type = std::move(type);
    item.name = std::move(name);
    item.parentID = std::move(parentID);
    item.content = std::move(content);
    return item;
}

FakeBoxItem FakeBoxStore::insertItem(FakeBoxItem item) {
    std::lock_guard lock(mutex_);
    if (item.id.empty()) item.id = nextID();
    // Same size and hash defaults as createItem, but without its checks: an unknown parent or a
    // duplicate name is accepted, and an existing id replaces the stored item.
    if (item.type == "file" && item.size == 0) item.size = item.content.size();
    if (item.type == "file" && item.sha1.empty()) item.sha1 = sha1Of(item.content);
    // A given createdAt keeps whatever modifiedAt came with the item, even an empty one.
    if (item.createdAt.empty()) item.createdAt = item.modifiedAt = timestampNow();
    items_[item.id] = item;
    return item;
}

std::vector<FakeBoxItem> FakeBoxStore::children(const std::string& folderID) const {
    return childrenPage(folderID, 0, std::numeric_limits<std::size_t>::max()).first;
}

std::pair<std::vector<FakeBoxItem>, std::size_t>
FakeBoxStore::childrenPage(const std::string& folderID, std::size_t offset, std::size_t limit) const {
    std::lock_guard lock(mutex_);
    // Pointers into items_ avoid copying every child. They stay valid because the lock is held
    // until the page is copied.
    std::vector<const FakeBoxItem*> found;
    for (const auto& [id, item] : items_)
        if (item.parentID == folderID) found.push_back(&item);
    const auto rank = [](const FakeBoxItem& item) {
        return item.type == "folder" ? 0 : item.type == "file" ? 1 : 2;
    };
    std::sort(found.begin(), found.end(), [&rank](const FakeBoxItem* left, const FakeBoxItem* right) {
        if (rank(*left) != rank(*right)) return rank(*left) < rank(*right);
        // Names sort by byte value with case, so "Zeta" comes before "alpha" within one rank.
        return left->name < right->name;
    });
    std::vector<FakeBoxItem> page;
    // An offset past the end gives an empty page and still reports the total. E.g. with 5
    // children, offset 3 and limit 10, the page holds 2 items and the total is 5.
    for (std::size_t index = offset; index < found.size() && page.size() < limit; ++index)
        page.push_back(*found[index]);
    return {std::move(page), found.size()};
}

std::string FakeBoxStore::issueCode() {
    std::lock_guard lock(mutex_);
    // Returns the element stored in the set.
    return *codes_.insert(randomText()).first;
}

std::optional<FakeBoxTokenPair> FakeBoxStore::redeemCode(const std::string& code) {
    {
        std::lock_guard lock(mutex_);
        // erase removes a code only once, so a second redemption of the same code gets nullopt.
        // The lock is released before issueTokens, which locks the same non-recursive mutex.
        if (!codes_.erase(code)) return std::nullopt;
    }
    return issueTokens();
}

FakeBoxTokenPair FakeBoxStore::issueTokens() {
    std::lock_guard lock(mutex_);
    FakeBoxTokenPair pair{randomText(), randomText()};
    // With alreadyExpired, the access token is still mapped from its refresh token but is never
    // added to the valid set, so requests with it fail while the refresh still works.
    if (issuedAccessTokens_ == IssuedAccessTokens::valid) accessTokens_.insert(pair.accessToken);
    accessTokenOfRefreshToken_[pair.refreshToken] = pair.accessToken;
    return pair;
}

std::optional<FakeBoxTokenPair> FakeBoxStore::redeemRefreshToken(const std::string& refreshToken) {
    {
        std::lock_guard lock(mutex_);
        const auto found = accessTokenOfRefreshToken_.find(refreshToken);
        if (found == accessTokenOfRefreshToken_.end()) return std::nullopt;
        // The old access token stops working and the refresh token is dropped, so each refresh
        // token works once.
        accessTokens_.erase(found->second);
        accessTokenOfRefreshToken_.erase(found);
    }
    return issueTokens();
}

bool FakeBoxStore::isValidAccessToken(const std::string& accessToken) const {
    std::lock_guard lock(mutex_);
    return accessTokens_.count(accessToken) > 0;
}

void FakeBoxStore::acceptAccessToken(const std::string& accessToken) {
    std::lock_guard lock(mutex_);
    accessTokens_.insert(accessToken);
}

void FakeBoxStore::expireAccessTokens() {
    std::lock_guard lock(mutex_);
    accessTokens_.clear();
}

void FakeBoxStore::setIssuedAccessTokens(IssuedAccessTokens issued) {
    std::lock_guard lock(mutex_);
    issuedAccessTokens_ = issued;
}

bool FakeBoxStore::revoke(const std::string& token) {
    std::lock_guard lock(mutex_);
    for (auto entry = accessTokenOfRefreshToken_.begin(); entry != accessTokenOfRefreshToken_.end();
         ++entry) {
        // Matches either half of a pair. The erased iterator is not used afterwards because the
        // function returns at once.
        if (entry->first == token || entry->second == token) {
            accessTokens_.erase(entry->second);
            accessTokenOfRefreshToken_.erase(entry);
            return true;
        }
    }
    // A token outside any pair, e.g. one added by acceptAccessToken, is only removed from the
    // valid set.
    return accessTokens_.erase(token) > 0;
}

std::string FakeBoxStore::issueDownloadTicket(const std::string& fileID) {
    std::lock_guard lock(mutex_);
    const std::string ticket = randomText();
    // The file id is not checked here, and a ticket can be redeemed any number of times.
    downloadTickets_[ticket] = fileID;
    return ticket;
}

std::optional<FakeBoxItem> FakeBoxStore::fileForTicket(const std::string& ticket) const {
    std::lock_guard lock(mutex_);
    const auto found = downloadTickets_.find(ticket);
    if (found == downloadTickets_.end()) return std::nullopt;
    const auto file = items_.find(found->second);
    // A ticket whose item was removed after it was issued gives nullopt.
    if (file == items_.end()) return std::nullopt;
    return file->second;
}
