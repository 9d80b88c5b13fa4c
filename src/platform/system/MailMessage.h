#pragma once

#include "platform/foundation/Data.h"

#include <string>
#include <vector>

// One mail as the composer finishes it, and its RFC 5322 text (MIME multipart with base64 attachments).
struct MailMessage {
    struct Attachment {
        Data data;
        std::string mimeType;
        std::string fileName;
    };

    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<std::string> toRecipients;
    std::vector<Attachment> attachments;

    // The whole message with CRLF line ends. Header values lose their line breaks (so nothing can add a
    // header), names outside printable ASCII are encoded (RFC 2047 and RFC 2231), and the boundary is
    // one that appears in no part.
    std::string rfc5322Text(Date date, const std::string& messageId) const;
};

// "Sun, 13 Dec 2026 20:40:22 +0000".
std::string rfc5322Date(Date date);
