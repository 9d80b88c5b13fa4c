#pragma once

#include <memory>

class ASWebAuthenticationSession;
class UIWindow;

// Names the window a sign-in sheet is shown over. presentationAnchorForWebAuthenticationSession: is
// presentationAnchorForWebAuthenticationSession(session). Called on the main thread when the sheet starts.
class ASWebAuthenticationPresentationContextProviding {
  public:
    virtual ~ASWebAuthenticationPresentationContextProviding() = default;
    virtual std::shared_ptr<UIWindow>
    presentationAnchorForWebAuthenticationSession(ASWebAuthenticationSession&) = 0;
};
