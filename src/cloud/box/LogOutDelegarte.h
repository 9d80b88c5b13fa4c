#pragma once

// Told when the person taps Logout on an older Box folder screen; the owner of the browser stack signs the
// account out.
class LogOutDelegarte {
  public:
    virtual ~LogOutDelegarte() = default;
    virtual void logoutUser() = 0;
};
