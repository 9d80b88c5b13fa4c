/*
 * Collects the body's in-memory text in pending_ and flushes it into body_ just before each file
 * part, so that file goes in as a reference read when the body is sent. bytesInMemory_ counts
 * every head and byte part written. body() works on a copy of body_, adding what is pending and
 * the closing delimiter.
 */
#include "platform/net/MultipartFormWriter.h"

#include "platform/foundation/NSUUID.h"
#include "platform/net/URLError.h"

#include <cstdio>

MultipartFormWriter::MultipartFormWriter(const std::string& boundaryPrefix)
    : boundary_(boundaryPrefix + NSUUID().UUIDString()) {}

std::string MultipartFormWriter::contentType(const std::string& subtype) const {
    return "multipart/" + subtype + "; boundary=" + boundary_;
}

Result<void> MultipartFormWriter::appendHead(const std::vector<HTTPHeaderFields::Field>& headerFields) {
    // Only the very first delimiter lacks a leading CRLF; every later one starts with the CRLF
    // that ends the previous part.
    std::string head = (bytesInMemory_ == 0 && !holdsFile_ ? "--" : "\r\n--") + boundary_ + "\r\n";
    for (const auto& [name, value] : headerFields) {
        // Every field is checked before pending_ or bytesInMemory_ change, so a refused part
        // leaves the writer as it was.
        if (!isHTTPToken(name) || !isSafeHeaderFieldValue(value)) {
            return urlError(URLErrorCode::badURL,
                            "A multipart header field holds a character a header line cannot carry");
        }
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    pending_ += head;
    bytesInMemory_ += head.size();
    return {};
}

Result<void> MultipartFormWriter::appendPart(const std::vector<HTTPHeaderFields::Field>& headerFields,
                                             const Data& bytes) {
    if (auto head = appendHead(headerFields); !head) return head;
    pending_.append(bytes.begin(), bytes.end());
    bytesInMemory_ += bytes.size();
    return {};
}

Result<void> MultipartFormWriter::appendFilePart(const std::vector<HTTPHeaderFields::Field>& headerFields,
                                                 const std::string& filePath) {
    if (auto head = appendHead(headerFields); !head) return head;
    // Set only for the first file part, and it includes that part's head: a first part whose head
    // is 60 bytes gives 60.
    if (!holdsFile_) bytesBeforeFirstFile_ = bytesInMemory_;
    body_.appendData(dataFromString(pending_)).appendFile(filePath);
    pending_.clear();
    holdsFile_ = true;
    return {};
}

HTTPBody MultipartFormWriter::body() const {
    HTTPBody body = body_;
    // body_ is copied, so calling body() leaves the writer unchanged; the closing delimiter is
    // "\r\n--" boundary "--\r\n".
    return body.appendData(dataFromString(pending_ + "\r\n--" + boundary_ + "--\r\n"));
}

std::string MultipartFormWriter::formDataDisposition(const std::string& name, const std::string& fileName) {
    std::string value = "form-data; name=\"" + escapedParameter(name) + "\"";
    if (!fileName.empty()) value += "; filename=\"" + escapedParameter(fileName) + "\"";
    return value;
}

std::string MultipartFormWriter::escapedParameter(const std::string& name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (const char character : name) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || byte < 0x20 || byte == 0x7F) {
            char code[4];
            // Four bytes hold "%" and two hex digits plus the terminator: '"' becomes "%22", LF
            // "%0A", DEL "%7F".
            std::snprintf(code, sizeof code, "%%%02X", byte);
            escaped += code;
        } else {
            escaped.push_back(character);
        }
    }
    return escaped;
}
