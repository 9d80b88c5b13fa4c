#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One file or folder of the fake Box account.
struct FakeBoxItem {
    std::string id;   // digits; "0" is the root folder
    std::string type; // "file", "folder" or "web_link"
    std::string name;
    std::string parentID; // "" for the root
    std::string content;  // a file's bytes, when kept
    std::size_t size = 0;
    std::string sha1; // of the content, when kept
    std::string createdAt;
    std::string modifiedAt;
    int sequence = 0; // changes with every change of the item
    std::string description;
    int commentCount = 0;
    std::string url; // a web link's address
};

// What a change of the store came to, as the service would answer it.
struct FakeBoxChange {
    int status = 0;   // 200, 201, 204, or the error's status
    std::string code; // the service's error code, "" on success
    std::string message;
    std::optional<FakeBoxItem> item;     // the item made or changed
    std::optional<FakeBoxItem> conflict; // the item whose name was taken
};

struct FakeBoxTokenPair {
    std::string accessToken;
    std::string refreshToken;
};

// Whether the access tokens the store issues work.
enum class IssuedAccessTokens { valid, alreadyExpired };

// The account behind the fake Box service: a tree of folders and files under folder "0", and the OAuth
// codes and tokens it has issued. Codes and refresh tokens are taken once, as the service documents; a
// refresh replaces the whole pair. Safe from any thread.
class FakeBoxStore {
  public:
    FakeBoxStore();

    // -- items --
    FakeBoxChange createItem(const std::string& parentID, const std::string& name, const std::string& type,
                             std::string content = "", std::size_t size = 0, std::string sha1 = "");
    FakeBoxChange renameItem(const std::string& id, const std::string& newName);
    FakeBoxChange removeFile(const std::string& id);
    FakeBoxChange removeFolder(const std::string& id, bool recursive);
    std::optional<FakeBoxItem> item(const std::string& id) const;
    // Puts the item in as given, without the service's checks (a name it would refuse, as a hostile or broken
    // service could answer); a new id when it has none. Returns it as kept.
    FakeBoxItem insertItem(FakeBoxItem item);
    // An item to insert: its kind, name, parent and (for a file) bytes.
    static FakeBoxItem makeItem(std::string type, std::string name, std::string parentID,
                                std::string content = "");
    // Folders first, then files, then web links, each by name.
    std::vector<FakeBoxItem> children(const std::string& folderID) const;
    // One page of that order, and how many children there are in all; copies only the page's items.
    std::pair<std::vector<FakeBoxItem>, std::size_t>
    childrenPage(const std::string& folderID, std::size_t offset, std::size_t limit) const;

    // -- sign-in --
    std::string issueCode();
    // The pair for a code not taken before; the code is gone afterwards.
    std::optional<FakeBoxTokenPair> redeemCode(const std::string& code);
    // A fresh pair, as a finished sign-in leaves it (tests sign in this way without a browser).
    FakeBoxTokenPair issueTokens();
    // The new pair for a refresh token not taken before; the old pair is gone afterwards.
    std::optional<FakeBoxTokenPair> redeemRefreshToken(const std::string& refreshToken);
    bool isValidAccessToken(const std::string& accessToken) const;
    // Takes this access token as valid too (for a server that runs apart from the test, such as a
    // benchmark's).
    void acceptAccessToken(const std::string& accessToken);
    // Every access token stops working; refresh tokens still work.
    void expireAccessTokens();
    // Whether the access tokens issued from now on work (alreadyExpired: each is answered 401 at once).
    void setIssuedAccessTokens(IssuedAccessTokens issued);
    // Ends the pair the token (access or refresh) belongs to; false when it is not known.
    bool revoke(const std::string& token);

    // -- downloads --
    std::string issueDownloadTicket(const std::string& fileID);
    std::optional<FakeBoxItem> fileForTicket(const std::string& ticket) const;

    // A name the service takes for an item: 1 to 255 characters, no "/" or "\", not "." or "..", no
    // leading or trailing blank.
    static bool isValidName(const std::string& name);
    static std::string sha1Of(const std::string& bytes);

  private:
    std::string nextID();
    bool isFolder(const std::string& id) const;
    std::optional<FakeBoxItem> childNamed(const std::string& parentID, const std::string& name) const;
    void removeTree(const std::string& id);

    mutable std::mutex mutex_;
    long long lastID_ = 1000000000;
    std::map<std::string, FakeBoxItem> items_;
    std::set<std::string> codes_;
    IssuedAccessTokens issuedAccessTokens_ = IssuedAccessTokens::valid;
    std::set<std::string> accessTokens_;
    std::map<std::string, std::string> accessTokenOfRefreshToken_;
    std::map<std::string, std::string> downloadTickets_;
};
