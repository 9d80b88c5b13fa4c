/*
 * Parses a multistatus document with a libxml2 streaming reader. readMultistatus walks the nodes
 * and feeds each element, text and end to a MultistatusGatherer. The gatherer keeps a stack of
 * recognised positions and collects the text of the few values it needs. It merges each response's
 * status-200 propstats and turns every complete response into a WebDAVEntry. It also records every
 * status line in order. entriesFromMultistatus and statusesFromMultistatus each run a fresh
 * gatherer over the whole document and take its entries or its statuses.
 */
#include "platform/kits/webdav/WebDAVMultistatus.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/XMLQuietParse.h"
#include "platform/kits/webdav/WebDAVPath.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <curl/curl.h>
#include <libxml/xmlreader.h>
#include <memory>
#include <optional>

namespace {

// The most text one gathered element may collect, 65536 bytes; text() refuses past it.
constexpr std::size_t maximumValueBytes = 64 * 1024;
constexpr const char* davNamespace = "DAV:";

// Where the reader stands: the elements that matter, and everything else.
enum class Element {
    multistatus,
    response,
    href,
    responseStatus,
    propstat,
    propstatStatus,
    prop,
    resourcetype,
    displayname,
    getlastmodified,
    getcontentlength,
    otherProperty,
    other,
};

// The properties of one propstat.
struct Properties {
    bool isCollection = false;
    std::optional<std::string> displayName;
    std::optional<std::string> lastModified;
    std::optional<std::string> contentLength;
};

struct ReaderFree {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// Structured error handler that drops the reader's messages. Failures still show in
// xmlTextReaderRead's return value and in the quiet parse's flag.
void ignoreError(void*, xmlError*) {}

// All-blank text gives "". For example " 200 " gives "200".
std::string trimmed(std::string_view text) {
    constexpr const char* whiteSpace = " \t\r\n";
    const auto first = text.find_first_not_of(whiteSpace);
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(whiteSpace) - first + 1));
}

bool startsWithCaseInsensitive(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char left, char right) { return std::tolower(left) == std::tolower(right); });
}

// The decoded segments of an href's path: a path, or the path of a whole address.
std::optional<WebDAVPath> pathOfHref(std::string_view href) {
    if (startsWithCaseInsensitive(href, "http://") || startsWithCaseInsensitive(href, "https://")) {
        const auto authority = href.find("://") + 3;
        const auto slash = href.find_first_of("/?#", authority);
        href = slash == std::string_view::npos || href[slash] != '/' ? std::string_view("/")
                                                                     : href.substr(slash);
    }
    // The query and fragment are cut from a plain path too: "/a?b" becomes "/a".
    href = href.substr(0, href.find_first_of("?#"));
    return WebDAVPath::fromEscaped(href);
}

std::optional<std::int64_t> lengthFromText(const std::string& text) {
    // At most 18 digits, so std::stoll cannot overflow: 999999999999999999 is below the int64
    // limit of about 9.2e18. A sign, blank or empty text gives none.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char digit) { return std::isdigit(digit); }))
        return std::nullopt;
    return std::stoll(text);
}

std::optional<Date> dateFromHTTPDate(const std::string& text) {
    // curl_getdate returns -1 for text it cannot read as a date, which gives none.
    const time_t seconds = curl_getdate(text.c_str(), nullptr);
    if (seconds == -1) return std::nullopt;
    return dateFromSecondsSince1970(seconds);
}

int statusCodeOf(const std::string& statusLine) {
    // "HTTP/1.1 200 OK"
    const auto space = statusLine.find(' ');
    // "HTTP/1.1 200 OK" has its first space at index 8 and size 15, at least 12, so "200" is read.
    // "HTTP/1.1 20" is too short and gives 0, as does a non-digit code.
    if (space == std::string::npos || statusLine.size() < space + 4) return 0;
    const std::string code = statusLine.substr(space + 1, 3);
    return std::all_of(code.begin(), code.end(), [](unsigned char digit) { return std::isdigit(digit); })
               ? std::stoi(code)
               : 0;
}

// Follows the document's elements and gathers the entries.
class MultistatusGatherer {
  public:
    // An element opens; false when the document is not a multistatus.
    bool open(bool isDAV, std::string_view name) {
        // The parent is taken before the push, because the new element's meaning depends on where
        // it stands.
        const Element parent = stack_.empty() ? Element::other : stack_.back();
        if (stack_.empty()) {
            // The outermost element must be a DAV multistatus, and only one root is accepted.
            if (sawRoot_ || !isDAV || name != "multistatus") return false;
            sawRoot_ = true;
            stack_.push_back(Element::multistatus);
            return true;
        }
        // A non-DAV element is passed an empty name, so it matches no DAV name and becomes other
        // or otherProperty whatever its local name.
        stack_.push_back(childOf(parent, isDAV ? name : std::string_view()));
        switch (stack_.back()) {
        case Element::response:
            // A new response forgets the previous response's href and merged properties, so
            // nothing carries over between entries.
            href_.reset();
            responseProperties_.reset();
            break;
        case Element::propstat:
            propstatProperties_ = Properties{};
            propstatStatus_ = 0;
            break;
        case Element::href:
        case Element::responseStatus:
        case Element::propstatStatus:
        case Element::displayname:
        case Element::getlastmodified:
        case Element::getcontentlength:
            // Each gathered element starts from empty text, since value_ is shared by all of them.
            value_.clear();
            break;
        default:
            break;
        }
        return true;
    }

    // Text inside the current element; false when a value grows too long.
    bool text(std::string_view text) {
        // Text outside the gathered elements is dropped, so blanks and other properties never
        // count toward the limit.
        switch (stack_.empty() ? Element::other : stack_.back()) {
        case Element::href:
        case Element::responseStatus:
        case Element::propstatStatus:
        case Element::displayname:
        case Element::getlastmodified:
        case Element::getcontentlength:
            // Checked before appending: 65000 bytes held plus 1000 arriving is 66000, over 65536,
            // so it is refused.
            if (value_.size() + text.size() > maximumValueBytes) return false;
            value_.append(text);
            return true;
        default:
            return true;
        }
    }

    void close() {
        if (stack_.empty()) return;
        const Element element = stack_.back();
        stack_.pop_back();
        switch (element) {
        case Element::href:
            // Only a response's first href counts; later ones are ignored.
            if (!href_) href_ = trimmed(value_);
            break;
        case Element::responseStatus:
            // Every response and propstat status line is recorded in document order, as 0 when
            // unreadable. This gives statusesFromMultistatus its list whether or not the code is
            // 200.
            statuses_.push_back(statusCodeOf(trimmed(value_)));
            break;
        case Element::propstatStatus:
            propstatStatus_ = statusCodeOf(trimmed(value_));
            statuses_.push_back(propstatStatus_);
            break;
        case Element::displayname:
            // The display name keeps its blanks. The date and length are trimmed.
            propstatProperties_.displayName = value_;
            break;
        case Element::getlastmodified:
            propstatProperties_.lastModified = trimmed(value_);
            break;
        case Element::getcontentlength:
            propstatProperties_.contentLength = trimmed(value_);
            break;
        case Element::propstat:
            // A propstat with any other status, such as 404 for properties the server lacks, is
            // discarded whole.
            if (propstatStatus_ == 200) mergeIntoResponse(propstatProperties_);
            break;
        case Element::response:
            finishResponse();
            break;
        default:
            break;
        }
    }

    // Marks the current propstat's resource as a collection (a DAV: collection inside resourcetype).
    bool isInsideResourceType() const { return !stack_.empty() && stack_.back() == Element::resourcetype; }
    void noteCollection() { propstatProperties_.isCollection = true; }

    bool sawMultistatus() const { return sawRoot_; }
    // Both take methods move the vector out, so each is meant to be called once per gatherer.
    std::vector<WebDAVEntry> takeEntries() { return std::move(entries_); }
    std::vector<int> takeStatuses() { return std::move(statuses_); }

  private:
    static Element childOf(Element parent, std::string_view davName) {
        switch (parent) {
        case Element::multistatus:
            // DAV names count only at their expected depth. For example an href directly under
            // multistatus is "other".
            return davName == "response" ? Element::response : Element::other;
        case Element::response:
            if (davName == "href") return Element::href;
            if (davName == "propstat") return Element::propstat;
            if (davName == "status") return Element::responseStatus;
            return Element::other;
        case Element::propstat:
            if (davName == "prop") return Element::prop;
            if (davName == "status") return Element::propstatStatus;
            return Element::other;
        case Element::prop:
            if (davName == "resourcetype") return Element::resourcetype;
            if (davName == "displayname") return Element::displayname;
            if (davName == "getlastmodified") return Element::getlastmodified;
            if (davName == "getcontentlength") return Element::getcontentlength;
            return Element::otherProperty;
        default:
            return Element::other;
        }
    }

    void mergeIntoResponse(const Properties& properties) {
        // The first 200 propstat creates the merged properties. Later ones overwrite only the
        // fields they hold, and any one marking a collection makes the entry a collection.
        Properties& merged = responseProperties_ ? *responseProperties_ : responseProperties_.emplace();
        merged.isCollection = merged.isCollection || properties.isCollection;
        if (properties.displayName) merged.displayName = properties.displayName;
        if (properties.lastModified) merged.lastModified = properties.lastModified;
        if (properties.contentLength) merged.contentLength = properties.contentLength;
    }

    void finishResponse() {
        // A response with no href, or with no 200 propstat, yields no entry. So does one whose
        // href does not decode.
        if (!href_ || !responseProperties_) return;
        auto path = pathOfHref(*href_);
        if (!path) return;
        const Properties& properties = *responseProperties_;
        WebDAVEntry entry;
        entry.isCollection = properties.isCollection;
        entry.path = std::move(*path);
        // An absent or empty display name falls back to the path's last segment, shown through
        // webDAVShownName.
        entry.displayName = properties.displayName && !properties.displayName->empty()
                                ? *properties.displayName
                                : webDAVShownName(entry.path.lastSegment());
        // An unreadable date leaves the entry without a modification date. An unreadable length
        // becomes 0.
        if (properties.lastModified) entry.modificationDate = dateFromHTTPDate(*properties.lastModified);
        if (properties.contentLength)
            entry.contentLength = lengthFromText(*properties.contentLength).value_or(0);
        entries_.push_back(std::move(entry));
    }

    std::vector<Element> stack_;
    std::string value_;
    std::optional<std::string> href_;
    Properties propstatProperties_;
    int propstatStatus_ = 0;
    std::optional<Properties> responseProperties_;
    std::vector<WebDAVEntry> entries_;
    std::vector<int> statuses_; // of every response and propstat, in order (0: unreadable)
    bool sawRoot_ = false;
};

std::string_view textOf(const xmlChar* value) {
    // A null pointer from libxml2 reads as empty text, so it never matches a name or namespace.
    return value ? std::string_view(reinterpret_cast<const char*>(value)) : std::string_view();
}

Error refusal(const std::string& why) {
    return urlError(URLErrorCode::badServerResponse, "The server's listing " + why);
}

} // namespace

namespace {

// Reads the whole document into the gatherer; the refusal when it cannot.
std::optional<Error> readMultistatus(const Data& document, MultistatusGatherer& gatherer) {
    // xmlReaderForMemory takes its size as an int, so a larger document is refused before the
    // cast.
    if (document.size() > static_cast<std::size_t>(INT_MAX)) return refusal("is too large");
    // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE: entities stay unexpanded, no DTD is
    // fetched, and libxml2 keeps its own limits on names, text and depth.
    constexpr int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    // Errors raised without the reader (a failed encoding conversion) come here, not to the terminal.
    XMLQuietParse quiet;
    // ReaderFree frees the reader on every return below.
    std::unique_ptr<xmlTextReader, ReaderFree> reader(
        xmlReaderForMemory(reinterpret_cast<const char*>(document.data()), static_cast<int>(document.size()),
                           nullptr, nullptr, options));
    if (!reader) return refusal("could not be read");
    xmlTextReaderSetStructuredErrorHandler(reader.get(), ignoreError, nullptr);

    int status = 0;
    // xmlTextReaderRead returns 1 for each node, 0 at the end and -1 on an error. The last value
    // is kept so the end can be told from a failure.
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
        switch (xmlTextReaderNodeType(reader.get())) {
        case XML_READER_TYPE_DOCUMENT_TYPE:
            return refusal("holds a document type declaration");
        case XML_READER_TYPE_ELEMENT: {
            const bool isDAV = textOf(xmlTextReaderConstNamespaceUri(reader.get())) == davNamespace;
            const std::string_view name = textOf(xmlTextReaderConstLocalName(reader.get()));
            // An empty element such as <a/> yields no end node, so it is closed at once to keep
            // the gatherer's stack balanced.
            const bool isEmpty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
            if (isDAV && name == "collection" && gatherer.isInsideResourceType()) gatherer.noteCollection();
            // A non-multistatus root stops the read at its first element.
            if (!gatherer.open(isDAV, name)) return refusal("is not a WebDAV multistatus");
            if (isEmpty) gatherer.close();
            break;
        }
        case XML_READER_TYPE_END_ELEMENT:
            gatherer.close();
            break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        case XML_READER_TYPE_WHITESPACE:
            // Every kind of text, blanks included, goes to the gatherer, which keeps only what
            // falls inside a gathered value.
            if (!gatherer.text(textOf(xmlTextReaderConstValue(reader.get())))) {
                return refusal("holds a value over 64 KB");
            }
            break;
        case XML_READER_TYPE_ENTITY_REFERENCE:
            // Without entity substitution, references stay as nodes of their own, and any one of
            // them refuses the document.
            return refusal("refers to an entity");
        default:
            break;
        }
    }
    // Checked in this order: bad encoding first, then a parse failure or a cut-off document, then
    // a document that never opened an element.
    if (quiet.sawUnreadableBytes()) return refusal("is not text of the encoding it declares");
    if (status != 0) return refusal("is not well-formed XML");
    if (!gatherer.sawMultistatus()) return refusal("is empty");
    return std::nullopt;
}

} // namespace

// Entries come back only when the whole document reads; any refusal returns the Error instead.
Result<std::vector<WebDAVEntry>> entriesFromMultistatus(const Data& document) {
    MultistatusGatherer gatherer;
    if (auto failure = readMultistatus(document, gatherer)) return *failure;
    return gatherer.takeEntries();
}

// The same read as above, keeping the status list instead of the entries.
Result<std::vector<int>> statusesFromMultistatus(const Data& document) {
    MultistatusGatherer gatherer;
    if (auto failure = readMultistatus(document, gatherer)) return *failure;
    return gatherer.takeStatuses();
}

std::vector<WebDAVEntry> listingEntries(std::vector<WebDAVEntry> entries,
                                        const WebDAVPath& folderServerPath) {
    const WebDAVPath folder = folderServerPath.withoutTrailingSlash();
    std::erase_if(entries, [&](const WebDAVEntry& entry) {
        // With folder "/dav/music/", the entries "/dav/music" and "/dav/music/" both go, as does
        // any display name such as ".hidden".
        return entry.path.withoutTrailingSlash() == folder || entry.displayName.starts_with(".");
    });
    return entries;
}
