#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "platform/net/HTTPBody.h"
#include "platform/net/HTTPHeaderFields.h"

#include <cstddef>
#include <string>
#include <vector>

// Writes a multipart body (RFC 2046; form-data as RFC 7578) part by part: each part's header fields, then
// its bytes or a whole file, read only when the body is sent. The one place a multipart header is written,
// so a value that came from a name cannot start a header line of its own.
//
// Protocol: make it with a boundary prefix (a new UUID is added), append parts, then body() once. A part
// whose header field name is not a token or whose value holds CR, LF or another control character (HTAB
// aside) is refused with an Error, and the writer is left as it was. Not for several threads at once.
class MultipartFormWriter {
  public:
    explicit MultipartFormWriter(const std::string& boundaryPrefix);

    const std::string& boundary() const { return boundary_; }
    // "multipart/SUBTYPE; boundary=..." for the request's Content-Type.
    std::string contentType(const std::string& subtype) const;

    Result<void> appendPart(const std::vector<HTTPHeaderFields::Field>& headerFields, const Data& bytes);
    Result<void> appendFilePart(const std::vector<HTTPHeaderFields::Field>& headerFields,
                                const std::string& filePath);
    // The bytes in memory so far: before the first file part's contents, once that part is appended.
    std::size_t bytesBeforeFirstFile() const { return bytesBeforeFirstFile_; }

    // The body with its closing boundary.
    HTTPBody body() const;

    // A form-data Content-Disposition value: name="..." and, when a file name is given, filename="...".
    static std::string formDataDisposition(const std::string& name, const std::string& fileName = "");
    // A name as a quoted parameter: '"', CR, LF and every other control character percent-escaped (as
    // browsers escape the first three), so it can neither end the parameter nor the header line.
    static std::string escapedParameter(const std::string& name);

  private:
    Result<void> appendHead(const std::vector<HTTPHeaderFields::Field>& headerFields);

    std::string boundary_;
    HTTPBody body_;
    // Bytes written but not yet appended to the body.
    std::string pending_;
    std::size_t bytesInMemory_ = 0;
    std::size_t bytesBeforeFirstFile_ = 0;
    bool holdsFile_ = false;
};
