#pragma once

#include "support/http/LocalHTTPServer.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One part of a multipart/form-data body.
struct MultipartPart {
    // Header fields, names lower-cased, values as sent.
    std::map<std::string, std::string> headers;
    // The Content-Disposition parameters, as written between their quotes.
    std::string name;
    std::optional<std::string> filename;
    // The part's bytes, exactly, unless the reader only counts them; length counts them either way.
    std::string content;
    std::size_t length = 0;
};

// Reads a multipart/form-data body (RFC 7578) as it arrives, strictly: the body starts with the first
// boundary line (no preamble), every part has a Content-Disposition of form-data with a quoted name,
// header lines end in CR LF, and nothing follows the closing boundary but one CR LF. Parts named in
// countedParts keep only their length, so a long file is never held.
class MultipartFormReader : public RequestBodyStream {
  public:
    explicit MultipartFormReader(std::string boundary, std::set<std::string> countedParts = {});

    // The boundary parameter of a "multipart/form-data; boundary=..." content type; none for any other.
    static std::optional<std::string> boundaryOfContentType(const std::string& contentType);

    void append(std::string_view bytes) override;

    // Once the whole body has been appended: whether it was well-formed, and if not, why.
    bool isComplete() const;
    std::string problem() const;
    const std::vector<MultipartPart>& parts() const { return parts_; }

  private:
    enum class Stage { firstBoundary, partHeaders, partContent, afterBoundary, closed, failed };

    void readBuffered();
    bool readHeaders(std::string_view block);
    void keepContent(std::string_view bytes);
    void fail(std::string why);

    const std::string boundary_;
    const std::string delimiter_; // CR LF "--" boundary
    const std::set<std::string> countedParts_;
    Stage stage_ = Stage::firstBoundary;
    std::string buffer_;
    std::string problem_;
    std::vector<MultipartPart> parts_;
};
