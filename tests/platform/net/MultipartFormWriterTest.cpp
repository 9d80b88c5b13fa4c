#include "platform/net/MultipartFormWriter.h"
#include "platform/net/HTTPBodyReader.h"
#include "support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

std::string bodyText(const HTTPBody& body) {
    auto reader = HTTPBodyReader::open(body);
    EXPECT_TRUE(reader);
    if (!reader) return "";
    std::string text(static_cast<std::size_t>((*reader)->length()), '\0');
    const auto read = (*reader)->read(text.data(), text.size());
    EXPECT_TRUE(read && *read == text.size());
    return text;
}

TEST(MultipartFormWriterTest, WritesPartsAndAFileBetweenBoundaries) {
    TemporaryFolder folder;
    const std::string path = folder.path() + "/take.mp3";
    std::ofstream(path, std::ios::binary) << "MP3 bytes";
    MultipartFormWriter writer("Boundary-");
    ASSERT_TRUE(writer.boundary().starts_with("Boundary-"));
    EXPECT_EQ(writer.contentType("form-data"), "multipart/form-data; boundary=" + writer.boundary());
    ASSERT_TRUE(
        writer.appendPart({{"Content-Disposition", MultipartFormWriter::formDataDisposition("attributes")}},
                          dataFromString("{}")));
    ASSERT_TRUE(writer.appendFilePart(
        {{"Content-Disposition", MultipartFormWriter::formDataDisposition("file", "take.mp3")},
         {"Content-Type", "audio/mpeg"}},
        path));
    const std::string& boundary = writer.boundary();
    const std::string head = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"attributes\"\r\n\r\n{}\r\n--" +
                             boundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"take.mp3\"\r\n"
                             "Content-Type: audio/mpeg\r\n\r\n";
    EXPECT_EQ(writer.bytesBeforeFirstFile(), head.size());
    EXPECT_EQ(bodyText(writer.body()), head + "MP3 bytes\r\n--" + boundary + "--\r\n");
}

TEST(MultipartFormWriterTest, RefusesAHeaderValueThatCouldStartALineAndStaysAsItWas) {
    struct Case {
        std::string value;
        bool accepted;
    };
    const Case cases[] = {
        {"application/take.mp3", true},
        {"text/plain; charset=UTF-8\t", true},
        {"application/x.mp3\r\nContent-Type: text/html", false},
        {"application/x.mp3\nX-Injected: 1", false},
        {"application/x.mp3\r", false},
        {std::string("application/x\0.mp3", 18), false},
        {"application/x\x1b.mp3", false},
        {"application/x\x7f.mp3", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.value);
        MultipartFormWriter writer("b-");
        const auto before = bodyText(writer.body());
        const auto appended = writer.appendPart({{"Content-Type", testCase.value}}, dataFromString("bytes"));
        EXPECT_EQ(static_cast<bool>(appended), testCase.accepted);
        if (!testCase.accepted) {
            EXPECT_EQ(bodyText(writer.body()), before);
        }
    }
    MultipartFormWriter writer("b-");
    EXPECT_FALSE(writer.appendPart({{"Content Type", "text/plain"}}, Data()));
}

TEST(MultipartFormWriterTest, EscapesNamesAsQuotedParameters) {
    const std::pair<std::string, std::string> cases[] = {
        {"take 1.mp3", "take 1.mp3"},
        {"say \"hi\".mp3", "say %22hi%22.mp3"},
        {"a\r\nContent-Type: text/html.mp3", "a%0D%0AContent-Type: text/html.mp3"},
        {"tab\there\x01.mp3", "tab%09here%01.mp3"},
        {"café.mp3", "café.mp3"},
    };
    for (const auto& [name, escaped] : cases) {
        EXPECT_EQ(MultipartFormWriter::escapedParameter(name), escaped);
        EXPECT_EQ(MultipartFormWriter::formDataDisposition("file", name),
                  "form-data; name=\"file\"; filename=\"" + escaped + "\"");
    }
}

} // namespace
