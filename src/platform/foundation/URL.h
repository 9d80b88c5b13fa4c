#pragma once

#include <string>

// A location: a file path (file URL) or a web address. Value type.
class URL {
  public:
    static URL fileURLWithPath(const std::string& path, bool isDirectory = false);
    // A web or custom-scheme address, kept as given (none of its parts is decoded).
    static URL URLWithString(const std::string& text);

    bool isFileURL() const { return isFile_; }
    // The file path for a file URL; for a web address the part after the host, without the query.
    std::string path() const;
    std::string absoluteString() const;
    std::string scheme() const;
    // The host without port or user; an IPv6 address without its brackets ("::1").
    std::string host() const;
    std::string query() const;

    std::string lastPathComponent() const;
    // The part after the last "." of the last path component; "" when there is none.
    std::string pathExtension() const;
    URL URLByAppendingPathComponent(const std::string& component) const;
    URL URLByDeletingLastPathComponent() const;
    URL URLByDeletingPathExtension() const;
    URL URLByAppendingPathExtension(const std::string& extension) const;

    bool operator==(const URL& other) const = default;

  private:
    URL(std::string text, bool isFile) : text_(std::move(text)), isFile_(isFile) {}
    std::string text_; // the path for a file URL, the whole address otherwise
    bool isFile_ = false;
};

// Path helpers on plain strings, as the application uses them on paths.
std::string lastPathComponent(const std::string& path);
std::string pathExtension(const std::string& path);
std::string stringByDeletingPathExtension(const std::string& path);
std::string stringByDeletingLastPathComponent(const std::string& path);
std::string stringByAppendingPathComponent(const std::string& path, const std::string& component);
