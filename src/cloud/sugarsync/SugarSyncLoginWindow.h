#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class SugarSyncClient;
struct SugarSyncError;

// A login screen the client can be given: it is handed the client and the sign-in's completion, and while
// attached it is shown the failure text of a sign-in. A failed sign-in the screen itself started calls no
// completion (the person may try again or cancel); any other caller's completion is called as always.
class SugarSyncLoginWindow {
  public:
    using CompletionHandler = std::function<void(int result, std::optional<SugarSyncError> error)>;

    virtual ~SugarSyncLoginWindow() = default;
    virtual void setClient(std::weak_ptr<SugarSyncClient> client) = 0;
    virtual void setCompletionHandler(CompletionHandler completionHandler) = 0;
    // Shows the text on the screen's error line.
    virtual void showLoginError(const std::string& text) = 0;
    // True only while the screen is starting a sign-in of its own (inside its call to the client).
    virtual bool isStartingSignIn() const = 0;
};
