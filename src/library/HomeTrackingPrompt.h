#pragma once

// The tracking permission the home screen asks for once it has loaded: 0.5 s later, and only while the
// answer is undetermined and the application is active; the answer goes to applyTrackingAuthorization.
// Main thread only.
class HomeTrackingPrompt {
  public:
    void schedule() const;
};
