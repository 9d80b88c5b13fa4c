#pragma once

#include <map>
#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    // path/name
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Writes text to a file, replacing it; the test fails when it cannot.
void writeTextFile(const std::string& path, const std::string& text);
std::string readTextFile(const std::string& path);
// Every regular file below the folder: its path relative to the folder, and its content. A file removed
// while the folder is read is left out.
std::map<std::string, std::string> filesBelow(const std::string& folder);
