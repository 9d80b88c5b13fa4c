#pragma once

// What a split view may ask of the screens beside it. The device shows one screen at a time and has no
// split view, so nothing asks and no requirement is declared.
class UISplitViewControllerDelegate {
  public:
    virtual ~UISplitViewControllerDelegate() = default;
};
