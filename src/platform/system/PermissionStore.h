#pragma once

#include <optional>
#include <string>

// The answers given to permission requests, kept in the data folder (Permissions.json) so a second
// start does not ask again. An answer given during the run (on the command line or to the question) is in
// force for the whole run, whatever becomes of the file or of the data folder (moved away, removed); what
// the file holds counts for what was not answered this run. Safe from any thread.
class PermissionStore {
  public:
    static std::optional<bool> answerFor(const std::string& permission);
    static void setAnswer(const std::string& permission, std::optional<bool> allowed);
    // Forgets the answers given during this run, as a new process would.
    static void forgetRunAnswers();
};
