#pragma once

// What the recording screen tells its delegate (the home screen) after a save: read the documents
// folder again.
class ReloadData {
  public:
    virtual ~ReloadData() = default;
    virtual void reloadFiles() = 0;
};
