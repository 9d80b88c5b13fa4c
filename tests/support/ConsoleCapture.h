#pragma once

#include <mutex>
#include <string>
#include <vector>

// Collects the console lines written while it exists, from any thread, instead of printing them.
class ConsoleCapture {
  public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<std::string> lines() const;
    // True when a line contains the text.
    bool contains(const std::string& text) const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
