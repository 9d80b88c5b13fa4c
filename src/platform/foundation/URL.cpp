#include "platform/foundation/URL.h"

std::string lastPathComponent(const std::string& path) {
    if (path.empty()) return "";
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    if (trimmed == "/") return "/";
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string pathExtension(const std::string& path) {
    const std::string name = lastPathComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "";
    return name.substr(dot + 1);
}

std::string stringByDeletingPathExtension(const std::string& path) {
    const std::string extension = pathExtension(path);
    if (extension.empty()) return path;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed.substr(0, trimmed.size() - extension.size() - 1);
}

std::string stringByDeletingLastPathComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return trimmed.substr(0, slash);
}

std::string stringByAppendingPathComponent(const std::string& path, const std::string& component) {
    if (path.empty()) return component;
    if (path.back() == '/') return path + component;
    return path + "/" + component;
}

URL URL::fileURLWithPath(const std::string& path, bool isDirectory) {
    std::string text = path;
    if (isDirectory && !text.empty() && text.back() != '/') text.push_back('/');
    return URL(text, true);
}

URL URL::URLWithString(const std::string& text) {
    if (text.rfind("file://", 0) == 0) return URL(text.substr(7), true);
    return URL(text, false);
}

std::string URL::scheme() const {
    if (isFile_) return "file";
    const auto colon = text_.find(':');
    return colon == std::string::npos ? "" : text_.substr(0, colon);
}

std::string URL::host() const {
    if (isFile_) return "";
    const auto start = text_.find("://");
    if (start == std::string::npos) return "";
    const auto begin = start + 3;
    const auto end = text_.find_first_of("/?#", begin);
    std::string authority = text_.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    // An IPv6 address stands in brackets, without them in the answer; the port follows the closing one.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        return close == std::string::npos ? "" : authority.substr(1, close - 1);
    }
    if (const auto colon = authority.rfind(':'); colon != std::string::npos)
        authority = authority.substr(0, colon);
    return authority;
}

std::string URL::path() const {
    if (isFile_) {
        std::string trimmed = text_;
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        return trimmed;
    }
    const auto start = text_.find("://");
    if (start == std::string::npos) return "";
    const auto begin = text_.find('/', start + 3);
    if (begin == std::string::npos) return "";
    const auto end = text_.find_first_of("?#", begin);
    return text_.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string URL::query() const {
    if (isFile_) return "";
    const auto mark = text_.find('?');
    if (mark == std::string::npos) return "";
    const auto end = text_.find('#', mark);
    return text_.substr(mark + 1, end == std::string::npos ? std::string::npos : end - mark - 1);
}

std::string URL::absoluteString() const {
    return isFile_ ? "file://" + text_ : text_;
}

std::string URL::lastPathComponent() const {
    return ::lastPathComponent(path());
}
std::string URL::pathExtension() const {
    return ::pathExtension(path());
}

URL URL::URLByAppendingPathComponent(const std::string& component) const {
    if (isFile_) return URL(stringByAppendingPathComponent(text_, component), true);
    const std::string separator = (!text_.empty() && text_.back() == '/') ? "" : "/";
    return URL(text_ + separator + component, false);
}

URL URL::URLByDeletingLastPathComponent() const {
    if (isFile_) return URL(stringByDeletingLastPathComponent(path()) + "/", true);
    return URL(stringByDeletingLastPathComponent(text_) + "/", false);
}

URL URL::URLByDeletingPathExtension() const {
    return URL(stringByDeletingPathExtension(isFile_ ? path() : text_), isFile_);
}

URL URL::URLByAppendingPathExtension(const std::string& extension) const {
    return URL((isFile_ ? path() : text_) + "." + extension, isFile_);
}
