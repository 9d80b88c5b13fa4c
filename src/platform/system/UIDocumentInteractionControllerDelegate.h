#pragma once

// What an "Open In" controller may tell the screen it was made for. The terminal's options menu asks
// nothing of its delegate, so every requirement is optional and none is declared yet.
class UIDocumentInteractionControllerDelegate {
  public:
    virtual ~UIDocumentInteractionControllerDelegate() = default;
};
