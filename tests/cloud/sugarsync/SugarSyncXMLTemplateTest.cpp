#include "cloud/sugarsync/SugarSyncXMLTemplate.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <map>
#include <thread>

namespace {

using Template = std::shared_ptr<const SugarSyncXMLTemplate>;

// Element names, attribute names and every text and attribute value of a body, in document order, as
// libxml2 reads them (entities and character references resolved); empty when the body does not parse.
struct ParsedBody {
    std::vector<std::string> structure;
    std::vector<std::string> texts;
};

void collect(const xmlNode* node, ParsedBody& body) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            body.structure.push_back(reinterpret_cast<const char*>(node->name));
            for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                body.structure.push_back(std::string("@") + reinterpret_cast<const char*>(attribute->name));
                xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
                body.texts.push_back(reinterpret_cast<const char*>(value));
                xmlFree(value);
            }
            collect(node->children, body);
        } else if (node->type == XML_TEXT_NODE) {
            const std::string text = reinterpret_cast<const char*>(node->content);
            if (text.find_first_not_of(" \n") != std::string::npos) body.texts.push_back(text);
        } else {
            body.structure.push_back("unexpected node");
        }
    }
}

ParsedBody parse(const std::string& body) {
    ParsedBody parsed;
    xmlDoc* document = xmlReadMemory(body.data(), static_cast<int>(body.size()), "", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document) return parsed;
    collect(xmlDocGetRootElement(document), parsed);
    xmlFreeDoc(document);
    return parsed;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto found = text.find(from); found != std::string::npos; found = text.find(from, found + to.size()))
        text.replace(found, from.size(), to);
    return text;
}

std::string placeholder(std::size_t index) {
    return "@@" + std::to_string(index) + "@@";
}

const std::map<std::string, std::size_t> markerCounts = {
    {"login", 5},           {"accessToken", 3}, {"createFolder", 1},
    {"createFile", 2},      {"copyFile", 2},    {"updateFolder", 7},
    {"updateWorkspace", 6}, {"updateFile", 11}, {"updateFileImage", 14},
};

TEST(SugarSyncXMLTemplateTest, TextIsSplitAtEveryMarker) {
    struct Case {
        std::string text;
        std::vector<std::string> components;
    };
    for (const Case& test : {Case{"<a/>", {"<a/>"}}, Case{"<a>%@</a>", {"<a>", "</a>"}}, Case{"%@", {"", ""}},
                             Case{"<a>%@", {"<a>", ""}}, Case{"%@%@", {"", "", ""}}, Case{"", {""}},
                             Case{"%", {"%"}}, Case{"@%@%", {"@", "%"}}}) {
        const Template parsed = SugarSyncXMLTemplate::initWithTemplate(test.text, "sample");
        EXPECT_EQ(parsed->components(), test.components) << test.text;
        EXPECT_EQ(parsed->name(), "sample");
        EXPECT_EQ(parsed->markerCount(), test.components.size() - 1);
    }
}

TEST(SugarSyncXMLTemplateTest, FillingPutsEachValueBetweenThePieces) {
    struct Case {
        std::string text;
        std::vector<std::string> values;
        std::string body;
    };
    for (const Case& test : {
             Case{"<a/>", {}, "<a/>"},
             Case{"<a/>", {"unused", "values"}, "<a/>"},
             Case{"<a>%@</a><b>%@</b>", {"one", "two"}, "<a>one</a><b>two</b>"},
             Case{"<a>%@</a><b>%@</b>", {"one", "two", "three"}, "<a>one</a><b>two</b>"},
             Case{"<a>%@", {"last"}, "<a>last"},
             Case{"<a>%@</a><b>%@</b>", {"%@", "x"}, "<a>%@</a><b>x</b>"},
         }) {
        EXPECT_EQ(SugarSyncXMLTemplate::initWithTemplate(test.text, "sample")->fill(test.values), test.body)
            << test.text;
    }
}

TEST(SugarSyncXMLTemplateTest, ValuesAreEscapedForXML) {
    const Template parsed = SugarSyncXMLTemplate::initWithTemplate("<a b=\"%@\">%@</a>", "sample");
    EXPECT_EQ(parsed->fill({"\"quoted\" & <tag>", "a&b<c]]>d"}),
              "<a b=\"&quot;quoted&quot; &amp; &lt;tag&gt;\">a&amp;b&lt;c]]&gt;d</a>");
}

TEST(SugarSyncXMLTemplateTest, EveryTemplateIsAResourceWithItsMarkerCount) {
    for (const auto& [name, count] : markerCounts) {
        const Template loaded = SugarSyncXMLTemplate::templateNamed(name);
        EXPECT_EQ(loaded->name(), name);
        EXPECT_EQ(loaded->markerCount(), count) << name;
        std::vector<std::string> values;
        for (std::size_t index = 0; index < count; ++index)
            values.push_back(placeholder(index));
        EXPECT_FALSE(parse(loaded->fill(values)).structure.empty()) << name << " is not XML when filled";
    }
}

TEST(SugarSyncXMLTemplateTest, ShortcutsAndRepeatedRequestsGiveTheCachedTemplate) {
    const Template first = SugarSyncXMLTemplate::login();
    EXPECT_EQ(SugarSyncXMLTemplate::templateNamed("login"), first);
    EXPECT_EQ(SugarSyncXMLTemplate::login(), first);
    EXPECT_NE(SugarSyncXMLTemplate::loadTemplateNamed("login"), first) << "loading bypasses the cache";
    const std::vector<std::pair<Template, std::string>> shortcuts = {
        {SugarSyncXMLTemplate::accessToken(), "accessToken"},
        {SugarSyncXMLTemplate::createFolder(), "createFolder"},
        {SugarSyncXMLTemplate::createFile(), "createFile"},
        {SugarSyncXMLTemplate::copyFile(), "copyFile"},
        {SugarSyncXMLTemplate::updateFolder(), "updateFolder"},
        {SugarSyncXMLTemplate::updateWorkspace(), "updateWorkspace"},
        {SugarSyncXMLTemplate::updateFile(), "updateFile"},
        {SugarSyncXMLTemplate::updateFileImage(), "updateFileImage"},
    };
    for (const auto& [shortcut, name] : shortcuts)
        EXPECT_EQ(shortcut, SugarSyncXMLTemplate::templateNamed(name));
}

TEST(SugarSyncXMLTemplateTest, SignInBodyCarriesTheFiveValuesInOrder) {
    const ParsedBody body = parse(
        SugarSyncXMLTemplate::login()->fill({"user@example.com", "secret", "/sc/app/1", "key", "private"}));
    EXPECT_EQ(body.structure, (std::vector<std::string>{"appAuthorization", "username", "password",
                                                        "application", "accessKeyId", "privateAccessKey"}));
    EXPECT_EQ(body.texts,
              (std::vector<std::string>{"user@example.com", "secret", "/sc/app/1", "key", "private"}));
}

// Whatever the values hold, a filled body has the structure of one filled with plain values, and each
// value comes back from libxml2 as the same text.
TEST(SugarSyncXMLTemplateTest, HostileValuesArriveAsTheSameTextAndCannotChangeTheRequest) {
    const std::vector<std::string> hostileTails = {
        "<",
        "&",
        "]]>",
        "&amp; &#60; &lt;",
        "</username><password>injected</password><username>",
        "\" injected=\"yes",
        "' single",
        "<![CDATA[x]]>",
        "<!-- comment -->",
        "%@ marker",
        " leading and trailing ",
        "tab\tnew line\ncarriage return\r\nend",
        "Köln 日本 🎙",
    };
    for (const auto& [name, count] : markerCounts) {
        const Template loaded = SugarSyncXMLTemplate::templateNamed(name);
        std::vector<std::string> plainValues;
        for (std::size_t index = 0; index < count; ++index)
            plainValues.push_back(placeholder(index));
        const ParsedBody plain = parse(loaded->fill(plainValues));
        for (const std::string& tail : hostileTails) {
            std::vector<std::string> hostileValues;
            for (std::size_t index = 0; index < count; ++index)
                hostileValues.push_back(placeholder(index) + tail);
            const ParsedBody hostile = parse(loaded->fill(hostileValues));
            EXPECT_EQ(hostile.structure, plain.structure) << name << " with " << tail;
            ASSERT_EQ(hostile.texts.size(), plain.texts.size()) << name << " with " << tail;
            for (std::size_t text = 0; text < plain.texts.size(); ++text) {
                std::string expected = plain.texts[text];
                for (std::size_t index = 0; index < count; ++index)
                    expected = replaced(expected, placeholder(index), hostileValues[index]);
                EXPECT_EQ(hostile.texts[text], expected) << name << " with " << tail;
            }
        }
    }
}

TEST(SugarSyncXMLTemplateConcurrencyTest, ThreadsAskingTogetherShareOneTemplate) {
    constexpr int threadCount = 8;
    std::vector<Template> received(threadCount);
    std::vector<std::thread> threads;
    for (int index = 0; index < threadCount; ++index)
        threads.emplace_back(
            [&received, index] { received[index] = SugarSyncXMLTemplate::templateNamed("createFile"); });
    for (std::thread& thread : threads)
        thread.join();
    for (const Template& each : received)
        EXPECT_EQ(each, received.front());
}

using SugarSyncXMLTemplateDeathTest = testing::Test;

TEST(SugarSyncXMLTemplateDeathTest, AMissingTemplateStopsTheProgramNamingIt) {
    EXPECT_DEATH(
        SugarSyncXMLTemplate::templateNamed("noSuchTemplate"),
        "SugarSyncTemplateNotFoundException: The template named noSuchTemplate could not be loaded from "
        "the application bundle resources\\.  Make sure");
}

TEST(SugarSyncXMLTemplateDeathTest, FewerValuesThanMarkersStopTheProgram) {
    EXPECT_DEATH(SugarSyncXMLTemplate::createFile()->fill({"name only"}), "createFile needs 2 values");
}

} // namespace
