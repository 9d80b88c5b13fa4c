#pragma once

#include <memory>
#include <string>

class WebDAVClient;

// The one WebDAV account, as the account form stores it and the browser works from it: the server
// address, user name and description in the user defaults ("WDLogin", "WDUserName", "WDDesc"), the
// password in the keychain ("WDPassword"), never in the user defaults. Main thread.
struct WebDavAccount {
    std::string userName;
    std::string password;
    std::string login;
    std::string description;

    // What is stored now ("" for what is not).
    static WebDavAccount stored();
    // Stores all four as they are (an empty text too) and writes the user defaults at once.
    // True when the keychain saved the password.
    bool store() const;
    // Removes the four entries and writes the user defaults at once.
    static void forget();

    // A new client for this account: the root address is the login read as a URL. The environment's
    // QUORVANE_WEBDAV_CONNECT_TO (comma-separated "HOST:PORT:CONNECT-HOST:CONNECT-PORT" entries) sends
    // its connections elsewhere, as a hosts-file line would; a server on another port is reached so.
    std::shared_ptr<WebDAVClient> makeClient() const;
};
