#include "support/cloud/MultipartFormReader.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t maximumHeaderBytes = 16 * 1024;

std::string lowercasedWord(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The value of a quoted parameter (name="value") of a header value; none when missing or not quoted.
std::optional<std::string> quotedParameter(const std::string& value, const std::string& parameter) {
    std::size_t position = 0;
    while ((position = value.find(';', position)) != std::string::npos) {
        ++position;
        const auto equals = value.find('=', position);
        if (equals == std::string::npos) return std::nullopt;
        if (lowercasedWord(trimmed(std::string_view(value).substr(position, equals - position))) != parameter)
            continue;
        if (equals + 1 >= value.size() || value[equals + 1] != '"') return std::nullopt;
        const auto close = value.find('"', equals + 2);
        if (close == std::string::npos) return std::nullopt;
        // A quote inside the value would end it early: what follows must be the next parameter.
        const auto next = value.find_first_not_of(" \t", close + 1);
        if (next != std::string::npos && value[next] != ';') return std::nullopt;
        return value.substr(equals + 2, close - equals - 2);
    }
    return std::nullopt;
}

} // namespace

MultipartFormReader::MultipartFormReader(std::string boundary, std::set<std::string> countedParts)
    : boundary_(std::move(boundary)), delimiter_("\r\n--" + boundary_),
      countedParts_(std::move(countedParts)) {}

std::optional<std::string> MultipartFormReader::boundaryOfContentType(const std::string& contentType) {
    const auto semicolon = contentType.find(';');
    if (semicolon == std::string::npos ||
        lowercasedWord(trimmed(contentType.substr(0, semicolon))) != "multipart/form-data")
        return std::nullopt;
    const auto key = contentType.find("boundary=", semicolon);
    if (key == std::string::npos) return std::nullopt;
    std::string boundary = contentType.substr(key + 9);
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    // RFC 2046: 1 to 70 characters.
    if (boundary.empty() || boundary.size() > 70 || boundary.find_first_of(" \t;\r\n") != std::string::npos)
        return std::nullopt;
    return boundary;
}

void MultipartFormReader::append(std::string_view bytes) {
    if (stage_ == Stage::failed) return;
    buffer_.append(bytes);
    readBuffered();
}

void MultipartFormReader::readBuffered() {
    while (true) {
        switch (stage_) {
        case Stage::firstBoundary: {
            const std::string line = "--" + boundary_ + "\r\n";
            const std::size_t compared = std::min(buffer_.size(), line.size());
            if (buffer_.compare(0, compared, line, 0, compared) != 0)
                return fail("the body does not begin with its boundary");
            if (buffer_.size() < line.size()) return;
            buffer_.erase(0, line.size());
            stage_ = Stage::partHeaders;
            break;
        }
        case Stage::partHeaders: {
            const auto end = buffer_.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (buffer_.size() > maximumHeaderBytes) return fail("a part's header is too long");
                return;
            }
            if (!readHeaders(std::string_view(buffer_).substr(0, end))) return;
            buffer_.erase(0, end + 4);
            stage_ = Stage::partContent;
            break;
        }
        case Stage::partContent: {
            const auto end = buffer_.find(delimiter_);
            if (end == std::string::npos) {
                // Keep what could be the start of a boundary cut by the chunk's end.
                const std::size_t kept = std::min(buffer_.size(), delimiter_.size() - 1);
                keepContent(std::string_view(buffer_).substr(0, buffer_.size() - kept));
                buffer_.erase(0, buffer_.size() - kept);
                return;
            }
            keepContent(std::string_view(buffer_).substr(0, end));
            buffer_.erase(0, end + delimiter_.size());
            stage_ = Stage::afterBoundary;
            break;
        }
        case Stage::afterBoundary: {
            if (buffer_.size() < 2) return;
            if (buffer_.compare(0, 2, "\r\n") == 0) {
                stage_ = Stage::partHeaders;
            } else if (buffer_.compare(0, 2, "--") == 0) {
                stage_ = Stage::closed;
            } else {
                return fail("a boundary is followed by something else than CR LF or \"--\"");
            }
            buffer_.erase(0, 2);
            break;
        }
        case Stage::closed:
            if (buffer_.size() > 2 || std::string_view("\r\n").substr(0, buffer_.size()) != buffer_)
                return fail("bytes follow the closing boundary");
            return;
        case Stage::failed:
            return;
        }
    }
}

bool MultipartFormReader::readHeaders(std::string_view block) {
    MultipartPart part;
    std::size_t start = 0;
    while (start <= block.size()) {
        auto end = block.find("\r\n", start);
        if (end == std::string_view::npos) end = block.size();
        const std::string_view line = block.substr(start, end - start);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            fail("a part's header holds a bare CR or LF");
            return false;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            fail("a part's header line is not \"Name: value\"");
            return false;
        }
        part.headers[lowercasedWord(std::string(line.substr(0, colon)))] = trimmed(line.substr(colon + 1));
        start = end + 2;
    }
    const auto disposition = part.headers.find("content-disposition");
    if (disposition == part.headers.end() ||
        lowercasedWord(disposition->second).rfind("form-data;", 0) != 0) {
        fail("a part has no Content-Disposition of form-data");
        return false;
    }
    const auto name = quotedParameter(disposition->second, "name");
    if (!name) {
        fail("a part has no quoted name");
        return false;
    }
    part.name = *name;
    part.filename = quotedParameter(disposition->second, "filename");
    parts_.push_back(std::move(part));
    return true;
}

void MultipartFormReader::keepContent(std::string_view bytes) {
    MultipartPart& part = parts_.back();
    part.length += bytes.size();
    if (!countedParts_.count(part.name)) part.content.append(bytes);
}

void MultipartFormReader::fail(std::string why) {
    stage_ = Stage::failed;
    problem_ = std::move(why);
    buffer_.clear();
}

bool MultipartFormReader::isComplete() const {
    return stage_ == Stage::closed && (buffer_.empty() || buffer_ == "\r\n");
}

std::string MultipartFormReader::problem() const {
    if (stage_ == Stage::failed) return problem_;
    if (!isComplete()) return "the body ends before its closing boundary";
    return "";
}
