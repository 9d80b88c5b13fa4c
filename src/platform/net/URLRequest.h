#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPHeaderFields.h"

#include <cstddef>
#include <optional>
#include <string>

// There is no response cache: every policy loads from the network. The policy is kept because callers
// state it.
enum class URLRequestCachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData };

// One HTTP request as the application builds it. Value type.
//
// Only the header fields set here are sent, besides those HTTP needs: Host, Accept (*/*), Accept-Encoding
// (the codings the core undoes: HTTPContentCoding.h), Content-Length (from the body), and Cookie when
// cookies are handled. Content-Length, Transfer-Encoding, Accept-Encoding and TE fields set here are not
// sent; "Expect: 100-continue" is never sent. Credentials go into header fields, never into the URL.
struct URLRequest {
    static constexpr TimeInterval defaultTimeoutInterval = 60;

    explicit URLRequest(URL url,
                        URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::useProtocolCachePolicy,
                        TimeInterval timeoutInterval = defaultTimeoutInterval)
        : url(std::move(url)), timeoutInterval(timeoutInterval), cachePolicy(cachePolicy) {}

    URL url;
    std::string httpMethod = "GET";
    // Sent by data tasks and connections; upload tasks send the body they are given instead.
    std::optional<Data> httpBody;
    // How long nothing may move (connecting, sending, waiting, receiving) before the exchange ends with
    // URLErrorCode::timedOut. It is not a limit on the whole exchange; a value that is not above 0 means 60.
    TimeInterval timeoutInterval = defaultTimeoutInterval;
    URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::useProtocolCachePolicy;
    // Send the process's cookies for this address and keep the cookies the answer sets.
    bool httpShouldHandleCookies = true;
    // A lower cap than the exchange's own on the answer's body kept in memory or handed on (a listing's
    // bytes left): past it the exchange ends with URLErrorCode::dataLengthExceedsMaximum.
    std::optional<std::size_t> maximumAnswerBytes;

    // setValue:forHTTPHeaderField: replaces; addValue:forHTTPHeaderField: appends with ",".
    void setValue(const std::string& value, const std::string& forHTTPHeaderField) {
        headerFields.setValue(value, forHTTPHeaderField);
    }
    void addValue(const std::string& value, const std::string& forHTTPHeaderField) {
        headerFields.addValue(value, forHTTPHeaderField);
    }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const {
        return headerFields.valueForName(field);
    }
    const std::vector<HTTPHeaderFields::Field>& allHTTPHeaderFields() const { return headerFields.fields(); }

    HTTPHeaderFields headerFields;
};
