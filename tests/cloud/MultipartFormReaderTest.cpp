#include "support/cloud/MultipartFormReader.h"

#include <gtest/gtest.h>

namespace {

const std::string boundary = "Boundary-1234";

std::string body(const std::string& file) {
    return "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"attributes\"\r\n\r\n" +
           R"({"name":"a.mp3"})" + "\r\n--" + boundary + "\r\n" +
           "Content-Disposition: form-data; name=\"file\"; filename=\"a;b.mp3\"\r\n" +
           "Content-Type: application/octet-stream\r\n\r\n" + file + "\r\n--" + boundary + "--\r\n";
}

} // namespace

// The fake Box upload host judges every upload with this reader, so it must not be fooled by where the
// network cuts the body.
TEST(MultipartFormReaderTest, PartsComeOutWholeWhereverTheBodyIsCut) {
    const std::string file = std::string("\0\r\n--Boundary-123\r\n--", 22) + "tail";
    const std::string whole = body(file);
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        MultipartFormReader reader(boundary);
        reader.append(std::string_view(whole).substr(0, cut));
        reader.append(std::string_view(whole).substr(cut));
        ASSERT_TRUE(reader.isComplete()) << reader.problem();
        ASSERT_EQ(reader.parts().size(), 2u);
        EXPECT_EQ(reader.parts()[0].name, "attributes");
        EXPECT_EQ(reader.parts()[0].content, R"({"name":"a.mp3"})");
        EXPECT_FALSE(reader.parts()[0].filename);
        EXPECT_EQ(reader.parts()[1].filename, "a;b.mp3");
        EXPECT_EQ(reader.parts()[1].headers.at("content-type"), "application/octet-stream");
        EXPECT_EQ(reader.parts()[1].content, file);
    }

    MultipartFormReader counting(boundary, {"file"});
    counting.append(whole);
    ASSERT_TRUE(counting.isComplete());
    EXPECT_EQ(counting.parts()[1].content, "");
    EXPECT_EQ(counting.parts()[1].length, file.size());
}

TEST(MultipartFormReaderTest, BodiesThatAreNotStrictlyMultipartAreRefused) {
    const std::string good = body("x");
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* name;
        std::string body;
        const char* problem;
    } cases[] = {
        {"a preamble", "preamble\r\n" + good, "does not begin with its boundary"},
        {"no closing boundary", good.substr(0, good.size() - 4), "ends before its closing boundary"},
        {"bytes after the end", good + "more", "bytes follow the closing boundary"},
        {"a bare LF in a header", replaced("name=\"attributes\"\r\n", "name=\"attributes\"\nX: 1\r\n"),
         "bare CR or LF"},
        {"no Content-Disposition",
         replaced("Content-Disposition: form-data; name=\"attributes\"", "X-Name: attributes"),
         "no Content-Disposition"},
        {"an unquoted name", replaced("name=\"attributes\"", "name=attributes"), "no quoted name"},
        {"a quote inside the name", replaced("name=\"attributes\"", "name=\"attri\"butes\""),
         "no quoted name"},
        {"a boundary followed by junk",
         replaced("\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"",
                  "\r\n--" + boundary + "XContent-Disposition: form-data; name=\"file\""),
         "followed by something else"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        MultipartFormReader reader(boundary);
        reader.append(testCase.body);
        EXPECT_FALSE(reader.isComplete());
        EXPECT_NE(reader.problem().find(testCase.problem), std::string::npos) << reader.problem();
    }
}

TEST(MultipartFormReaderTest, TheBoundaryComesFromAMultipartFormDataContentType) {
    EXPECT_EQ(MultipartFormReader::boundaryOfContentType("multipart/form-data; boundary=Boundary-1"),
              "Boundary-1");
    EXPECT_EQ(MultipartFormReader::boundaryOfContentType("Multipart/Form-Data; boundary=\"b c\""),
              std::nullopt);
    EXPECT_EQ(MultipartFormReader::boundaryOfContentType("multipart/form-data; boundary=\"b\""), "b");
    EXPECT_EQ(MultipartFormReader::boundaryOfContentType("multipart/mixed; boundary=b"), std::nullopt);
    EXPECT_EQ(MultipartFormReader::boundaryOfContentType("multipart/form-data"), std::nullopt);
    EXPECT_EQ(
        MultipartFormReader::boundaryOfContentType("multipart/form-data; boundary=" + std::string(71, 'b')),
        std::nullopt);
}
