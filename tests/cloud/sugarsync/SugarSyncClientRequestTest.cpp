#include "cloud/sugarsync/SSXMLQueryData.h"
#include "cloud/sugarsync/SugarSyncClientTestSupport.h"
#include "shared/ServiceConfiguration.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

const std::string xmlType = "application/xml; charset=UTF-8";

// A request body as libxml2 reads it: the root's name, then "@name=value" for its attributes and
// "child=text" for its child elements, in order. Empty when the body does not parse.
std::vector<std::string> bodyFields(const std::string& body) {
    std::vector<std::string> fields;
    xmlDoc* document = xmlReadMemory(body.data(), static_cast<int>(body.size()), "", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document) return fields;
    const xmlNode* root = xmlDocGetRootElement(document);
    fields.push_back(reinterpret_cast<const char*>(root->name));
    const auto text = [](const xmlNode* node) {
        xmlChar* content = xmlNodeGetContent(node);
        std::string value = reinterpret_cast<const char*>(content);
        xmlFree(content);
        return value;
    };
    for (const xmlAttr* attribute = root->properties; attribute; attribute = attribute->next)
        fields.push_back(std::string("@") + reinterpret_cast<const char*>(attribute->name) + "=" +
                         text(reinterpret_cast<const xmlNode*>(attribute)));
    for (const xmlNode* child = root->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            fields.push_back(std::string(reinterpret_cast<const char*>(child->name)) + "=" + text(child));
    }
    xmlFreeDoc(document);
    return fields;
}

std::vector<std::string> headerNames(const RecordedRequest& request) {
    std::vector<std::string> names;
    for (const auto& [name, value] : request.headers)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

class SugarSyncClientRequestTest : public SugarSyncClientTest {
  protected:
    // The one request an operation sent; the test fails when it sent another number.
    RecordedRequest onlyRequest() {
        const auto sent = requests();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? RecordedRequest{} : sent.back();
    }
    std::string path(const URL& address) const { return address.path(); }
};

TEST_F(SugarSyncClientRequestTest, SignInTokenAndUserGoOutAsTheServiceDocumentsThem) {
    const std::string hostileName = "a<b&c]]>d \"quoted\"";
    const std::string hostilePassword = "p&ss<word>]]>";
    SugarSyncFakeService strict(serviceData.path() + "/strict", hostileName, hostilePassword);
    strict.requireApplicationKeys(applicationId, accessKeyId, privateAccessKey);
    strict.start();
    ScopedEnvironmentVariable address("QUORVANE_SUGARSYNC_API_BASE_URL", strict.baseURL());
    reloadServiceConfiguration();
    client = makeClient();

    auto signedIn = expect<int, std::optional<SugarSyncError>>();
    client->loginWithUserName(hostileName, hostilePassword, into(signedIn));
    wait(signedIn);
    ASSERT_EQ(signedIn->get<0>(), SugarSyncClient::loginSucceeded) << signedIn->error()->code;
    auto user = expect<std::shared_ptr<SugarSyncUser>, std::optional<SugarSyncError>>();
    client->getUserWithCompletionHandler(into(user));
    wait(user);
    ASSERT_FALSE(user->error());

    const auto sent = strict.server().requests();
    ASSERT_EQ(sent.size(), 3u);
    const auto& signIn = sent[0];
    EXPECT_EQ(signIn.method, "POST");
    EXPECT_EQ(signIn.target, "/app-authorization");
    EXPECT_EQ(bodyFields(signIn.body),
              (std::vector<std::string>{
                  "appAuthorization", "username=" + hostileName, "password=" + hostilePassword,
                  "application=" + std::string(applicationId), "accessKeyId=" + std::string(accessKeyId),
                  "privateAccessKey=" + std::string(privateAccessKey)}));
    EXPECT_EQ(signIn.header("User-Agent"), userAgent);
    EXPECT_EQ(signIn.header("Content-Type"), xmlType);
    EXPECT_FALSE(signIn.hasHeader("Authorization"));
    EXPECT_FALSE(signIn.hasHeader("Expect"));

    const auto& token = sent[1];
    EXPECT_EQ(token.method, "POST");
    EXPECT_EQ(token.target, "/authorization");
    EXPECT_EQ(bodyFields(token.body),
              (std::vector<std::string>{"tokenAuthRequest", "accessKeyId=" + std::string(accessKeyId),
                                        "privateAccessKey=" + std::string(privateAccessKey),
                                        "refreshToken=" + strict.issuedRefreshTokens().at(0)}));
    EXPECT_EQ(token.header("User-Agent"), userAgent);
    EXPECT_EQ(token.header("Content-Type"), xmlType);
    EXPECT_FALSE(token.hasHeader("Authorization"));

    const auto& userRequest = sent[2];
    EXPECT_EQ(userRequest.method, "GET");
    EXPECT_EQ(userRequest.target, "/user/566494");
    EXPECT_EQ(headerNames(userRequest),
              (std::vector<std::string>{"Accept", "Accept-Encoding", "Authorization", "Host", "User-Agent"}));
    EXPECT_EQ(userRequest.header("Authorization"), strict.issuedAccessTokens().at(0));
    EXPECT_EQ(client->refreshToken()->absoluteString(), strict.issuedRefreshTokens().at(0));
    EXPECT_EQ(user->get<0>()->username, hostileName);
}

TEST_F(SugarSyncClientRequestTest, EachOperationSendsItsRequest) {
    authorize();
    const std::string root = service.magicBriefcaseURL();
    const std::string file = service.addFile(root, "take.mp3", "audio/mpeg", "mp3 bytes");
    const std::string token = service.issuedAccessTokens().at(0);
    const std::string filePath = URL::URLWithString(file).path();
    const std::string rootPath = URL::URLWithString(root).path();

    struct Case {
        std::string name;
        std::function<std::shared_ptr<CallRecord>()> send;
        std::string method;
        std::string target;
        bool hasXMLType;
        std::vector<std::string> body; // the fields of an XML body; empty for none
    };
    const Case cases[] = {
        {"listing",
         [&] {
             auto listed = expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>();
             client->getFolderContentsWithURL(url(root + "/contents"), into(listed));
             return listed;
         },
         "GET",
         rootPath + "/contents",
         false,
         {}},
        {"collection listing",
         [&] {
             auto listed =
                 expect<std::vector<std::shared_ptr<SugarSyncCollection>>, std::optional<SugarSyncError>>();
             client->getCollectionWithURL(url(root + "/contents?type=folder"), into(listed));
             return listed;
         },
         "GET",
         rootPath + "/contents?type=folder",
         false,
         {}},
        {"createFolder",
         [&] {
             auto created = expect<std::optional<URL>, std::optional<SugarSyncError>>();
             client->createFolderNamed("Take <1> & ]]>", url(root), into(created));
             return created;
         },
         "POST",
         rootPath,
         true,
         {"folder", "displayName=Take <1> & ]]>"}},
        {"createFile",
         [&] {
             auto created = expect<std::optional<URL>, std::optional<SugarSyncError>>();
             client->createFileNamed("take 2.mp3", "audio/mpeg", url(root), into(created));
             return created;
         },
         "POST",
         rootPath,
         true,
         {"file", "displayName=take 2.mp3", "mediaType=audio/mpeg"}},
        {"copyFile",
         [&] {
             auto created = expect<std::optional<URL>, std::optional<SugarSyncError>>();
             client->copyFileWithURL(url(file), url(root), "copy.mp3", into(created));
             return created;
         },
         "POST",
         rootPath,
         true,
         {"fileCopy", "@source=" + file, "displayName=copy.mp3"}},
        {"data download from the file's URL",
         [&] {
             auto downloaded = expect<std::optional<Data>, std::optional<SugarSyncError>>();
             client->getFileDataWithURL(url(file), into(downloaded));
             return downloaded;
         },
         "GET",
         filePath + "/data",
         false,
         {}},
        {"data download from the data URL",
         [&] {
             auto downloaded = expect<std::optional<Data>, std::optional<SugarSyncError>>();
             client->getFileVersionDataWithURL(url(file + "/data"), into(downloaded));
             return downloaded;
         },
         "GET",
         filePath + "/data",
         false,
         {}},
        {"data upload to the file's URL",
         [&] {
             auto uploaded = expect<std::optional<SugarSyncError>>();
             client->uploadFileDataWithURL(url(file), dataFromString("new bytes"), into(uploaded));
             return uploaded;
         },
         "PUT",
         filePath + "/data",
         true,
         {}},
        {"data upload to the data URL",
         [&] {
             auto uploaded = expect<std::optional<SugarSyncError>>();
             client->uploadFileVersionDataWithURL(url(file + "/data"), dataFromString("new bytes"),
                                                  into(uploaded));
             return uploaded;
         },
         "PUT",
         filePath + "/data",
         true,
         {}},
        {"version history appends version",
         [&] {
             auto listed =
                 expect<std::vector<std::shared_ptr<SugarSyncFileVersion>>, std::optional<SugarSyncError>>();
             client->getFileVersionHistoryWithURL(url(file), into(listed));
             return listed;
         },
         "GET",
         filePath + "/version",
         false,
         {}},
        {"version history keeps version",
         [&] {
             auto listed =
                 expect<std::vector<std::shared_ptr<SugarSyncFileVersion>>, std::optional<SugarSyncError>>();
             client->getFileVersionHistoryWithURL(url(file + "/version"), into(listed));
             return listed;
         },
         "GET",
         filePath + "/version",
         false,
         {}},
        {"new version always appends version",
         [&] {
             auto created = expect<std::optional<URL>, std::optional<SugarSyncError>>();
             client->createFileVersionWithURL(url(file + "/version"), into(created));
             return created;
         },
         "POST",
         filePath + "/version/version",
         true,
         {}},
        {"delete file",
         [&] {
             auto deleted = expect<std::optional<SugarSyncError>>();
             client->deleteFileWithURL(url(file + "x"), into(deleted));
             return deleted;
         },
         "DELETE",
         filePath + "x",
         true,
         {}},
        {"delete folder",
         [&] {
             auto deleted = expect<std::optional<SugarSyncError>>();
             client->deleteFolderWithURL(url(root + "0"), into(deleted));
             return deleted;
         },
         "DELETE",
         rootPath + "0",
         true,
         {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        service.server().clearRequests();
        wait(testCase.send());
        const RecordedRequest sent = onlyRequest();
        EXPECT_EQ(sent.method, testCase.method);
        EXPECT_EQ(sent.target, testCase.target);
        EXPECT_EQ(sent.header("Authorization"), token);
        EXPECT_EQ(sent.header("User-Agent"), userAgent);
        EXPECT_EQ(sent.header("Content-Type"), testCase.hasXMLType ? xmlType : "");
        EXPECT_FALSE(sent.hasHeader("Expect"));
        if (!testCase.body.empty()) {
            EXPECT_EQ(bodyFields(sent.body), testCase.body);
        }
    }
    EXPECT_EQ(service.storedBytes(file), "new bytes");
}

TEST_F(SugarSyncClientRequestTest, ATranscodedImageAsksWithItsAcceptText) {
    authorize();
    const std::string file = service.addFile(service.magicBriefcaseURL(), "photo.jpg", "image/jpeg", "jpeg");
    service.server().clearRequests();
    auto image = expect<std::optional<Data>, std::optional<SugarSyncError>>();
    client->getTranscodedImageDataWithURL(url(file), "image/jpeg", 320, 240, SugarSyncImageShape::square, 90,
                                          into(image));
    wait(image);
    const RecordedRequest sent = onlyRequest();
    EXPECT_EQ(sent.target, URL::URLWithString(file).path() + "/data");
    EXPECT_EQ(sent.header("Accept"), "image/jpeg; pxmax=320; pymax=240; sq=(1); r=(90)");
    EXPECT_EQ(sent.headers.count("Accept"), 1u);
    EXPECT_EQ(image->get<0>(), dataFromString("jpeg"));
}

TEST_F(SugarSyncClientRequestTest, UpdatesPutTheModelsValuesToTheirResourceURL) {
    authorize();
    const std::string file = service.addFile(service.magicBriefcaseURL(), "take.mp3", "audio/mpeg", "bytes");
    const std::string id = file.substr(file.rfind(':') + 1);
    const std::string fileElements =
        "<displayName>renamed.mp3</displayName><dsid>/sc/566494/" + id +
        "</dsid><timeCreated>2010-11-17T13:03:38.000-08:00</timeCreated><parent>" +
        service.magicBriefcaseURL() +
        "</parent><size>5</size><mediaType>audio/mpeg</mediaType>"
        "<presentOnServer>true</presentOnServer>";
    const auto fileModel = [](const std::string& xml) {
        return SugarSyncFile::initFromXMLContent(SSXMLQueryData(dataFromString(xml), "/file")->front());
    };
    struct Case {
        std::string name;
        std::shared_ptr<SugarSyncFile> file;
        std::size_t valueCount;
    };
    const Case cases[] = {
        {"without image", fileModel("<file>" + fileElements + "</file>"), 11},
        {"with image",
         fileModel("<file>" + fileElements +
                   "<image><height>1200</height><width>1600</width><rotation>90</rotation></image></file>"),
         14},
    };
    const std::string resource = service.baseURL() + "/file/:sc:566494:" + id;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        service.server().clearRequests();
        auto updated = expect<std::shared_ptr<SugarSyncFile>, std::optional<SugarSyncError>>();
        client->updateFile(*testCase.file, into(updated));
        wait(updated);
        ASSERT_FALSE(updated->error());
        EXPECT_EQ(updated->get<0>()->displayName, "renamed.mp3");
        const RecordedRequest sent = onlyRequest();
        EXPECT_EQ(sent.method, "PUT");
        EXPECT_EQ(sent.target, "/file/:sc:566494:" + id);
        EXPECT_EQ(sent.header("Content-Type"), xmlType);
        auto fields = bodyFields(sent.body);
        EXPECT_EQ(fields.at(1), "displayName=renamed.mp3");
        EXPECT_EQ(fields.at(9), "fileData=" + resource + "/data");
        EXPECT_EQ(fields.at(10), "versions=" + resource + "/version");
        // The root, then one field per element, with "image" holding three values in one text.
        EXPECT_EQ(fields.size(), testCase.valueCount == 14 ? 13u : 12u);
        if (testCase.valueCount == 14) {
            EXPECT_EQ(fields.at(12), "image=\n    1200\n    1600\n    90\n  ");
        }
    }
}

TEST_F(SugarSyncClientRequestTest, ADsidIsOnePathComponentOfTheFoldersURL) {
    authorize();
    const std::pair<std::string, std::string> cases[] = {
        {"/../../user/566494", "/folder/:..:..:user:566494"},
        {"..", "/folder/%2E%2E"},
        {"a/b?c#d e", "/folder/a:b%3Fc%23d%20e"},
    };
    for (const auto& [dsid, target] : cases) {
        SCOPED_TRACE(dsid);
        const auto folder = SugarSyncFolder::initFromXMLContent(
            SSXMLQueryData(
                dataFromString("<folder><displayName>x</displayName><dsid>" + dsid + "</dsid></folder>"),
                "/folder")
                ->front());
        auto updated = expect<std::optional<SugarSyncError>>();
        service.server().clearRequests();
        client->updateFolder(*folder, into(updated));
        wait(updated);
        EXPECT_EQ(onlyRequest().target, target);
        EXPECT_EQ(updated->error()->code, 404);
    }
}

TEST_F(SugarSyncClientRequestTest, AZeroByteUploadStillSendsItsPut) {
    authorize();
    const std::string file = service.addFile(service.magicBriefcaseURL(), "empty.mp3", "audio/mpeg", "old");
    service.server().clearRequests();
    auto uploaded = expect<std::optional<SugarSyncError>>();
    client->uploadFileDataWithURL(url(file), Data(), into(uploaded));
    wait(uploaded);
    EXPECT_FALSE(uploaded->error());
    const RecordedRequest sent = onlyRequest();
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.header("Content-Length"), "0");
    EXPECT_EQ(sent.body, "");
    EXPECT_EQ(service.storedBytes(file), "");
}

} // namespace
