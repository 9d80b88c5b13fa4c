#include "platform/system/MailMessage.h"

#include "platform/foundation/Base64.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <random>

namespace {

constexpr const char* crlf = "\r\n";

std::string withoutLineBreaks(const std::string& text) {
    std::string clean;
    for (const char character : text) {
        if (character == '\r' || character == '\n') {
            clean += ' ';
        } else if (static_cast<unsigned char>(character) >= 0x20 || character == '\t') {
            clean += character;
        }
    }
    return clean;
}

bool isPlainASCII(const std::string& text) {
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte > 0x7e) return false;
    }
    return true;
}

std::string mailQuoted(const std::string& text) {
    std::string result = "\"";
    for (const char character : text) {
        if (character == '"' || character == '\\') result += '\\';
        result += character;
    }
    return result + "\"";
}

// A header text: as it is when it is plain ASCII, else an RFC 2047 encoded word.
std::string headerText(const std::string& text) {
    const std::string clean = withoutLineBreaks(text);
    if (isPlainASCII(clean)) return clean;
    const std::string& bytes = clean;
    return "=?UTF-8?B?" + base64Encode(Data(bytes.begin(), bytes.end())) + "?=";
}

// A parameter such as filename: quoted when plain ASCII, else RFC 2231 percent-encoded UTF-8.
std::string parameter(const std::string& name, const std::string& value) {
    const std::string clean = withoutLineBreaks(value);
    if (isPlainASCII(clean)) return name + "=" + mailQuoted(clean);
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    for (const char character : clean) {
        const auto byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) || byte == '.' || byte == '-' || byte == '_') {
            encoded += character;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0f];
        }
    }
    return name + "*=UTF-8''" + encoded;
}

std::string base64Lines(const Data& data) {
    const std::string encoded = base64Encode(data);
    std::string lines;
    for (std::size_t at = 0; at < encoded.size(); at += 76)
        lines += encoded.substr(at, 76) + crlf;
    return lines;
}

std::string newBoundary() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return "quorvane-" + std::to_string(generator()) + "-" + std::to_string(generator());
}

} // namespace

std::string rfc5322Date(Date date) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string MailMessage::rfc5322Text(Date date, const std::string& messageId) const {
    // Base64 and the body never hold a line of only "--" and the boundary's random part.
    const std::string boundary = newBoundary();
    std::string to;
    for (const auto& recipient : toRecipients)
        to += (to.empty() ? "" : ", ") + withoutLineBreaks(recipient);
    std::string text;
    text += "From: Quorvane <quorvane@localhost>" + std::string(crlf);
    text += "To: " + (to.empty() ? std::string("undisclosed-recipients:;") : to) + crlf;
    text += "Subject: " + headerText(subject) + crlf;
    text += "Date: " + rfc5322Date(date) + crlf;
    text += "Message-ID: <" + withoutLineBreaks(messageId) + ">" + crlf;
    text += "MIME-Version: 1.0" + std::string(crlf);
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + crlf;
    text += crlf;
    text += "--" + boundary + crlf;
    text +=
        std::string("Content-Type: ") + (bodyIsHTML ? "text/html" : "text/plain") + "; charset=UTF-8" + crlf;
    text += "Content-Transfer-Encoding: base64" + std::string(crlf) + crlf;
    text += base64Lines(Data(body.begin(), body.end()));
    for (const auto& attachment : attachments) {
        text += "--" + boundary + crlf;
        text += "Content-Type: " + withoutLineBreaks(attachment.mimeType) + "; " +
                parameter("name", attachment.fileName) + crlf;
        text += "Content-Disposition: attachment; " + parameter("filename", attachment.fileName) + crlf;
        text += "Content-Transfer-Encoding: base64" + std::string(crlf) + crlf;
        text += base64Lines(attachment.data);
    }
    text += "--" + boundary + "--" + crlf;
    return text;
}
