#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class SugarSyncClient;
struct SugarSyncError;

// A login screen the client can be given: it is handed the client and the sign-in's completion, and while
// attached it is shown the failure text of a sign-in instead of the completion being called.
class SugarSyncLoginWindow {
  public:
    using CompletionHandler = std::function<void(int result, std::optional<SugarSyncError> error)>;

    virtual ~SugarSyncLoginWindow() = default;
    virtual void setClient(std::weak_ptr<SugarSyncClient> client) = 0;
    virtual void setCompletionHandler(CompletionHandler completionHandler) = 0;
    // Shows the text on the screen's error line.
    virtual void showLoginError(const std::string& text) = 0;
};
