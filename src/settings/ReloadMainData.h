#pragma once

// What the settings screen may ask of the screen that opened it (the home screen adopts it); nothing
// asks it yet.
class ReloadMainData {
  public:
    virtual ~ReloadMainData() = default;
    virtual void reloadMainData() = 0;
};
