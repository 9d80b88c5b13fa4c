#pragma once

#include <functional>
#include <string>

// Asks the person at the device a yes/no question for a permission request. The device installs the
// asker (it prints the question and takes the next typed line as the answer); tests install one that
// answers at once. Without an asker the answer is no, with one console line.
//
// Main thread only. The asker may answer later, but answers exactly once.
class PermissionPrompt {
  public:
    using Answer = std::function<void(bool allowed)>;
    using Asker = std::function<void(const std::string& question, Answer answer)>;

    static void setAsker(Asker asker);
    static void ask(const std::string& question, Answer answer);
};
