#include "cloud/sugarsync/SugarSyncClientTestSupport.h"
#include "platform/net/URLError.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

class SugarSyncClientStreamingTest : public SugarSyncClientTest {
  protected:
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = files.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string contents(const std::string& path) {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    // Bytes that hold every value, so a file cut or shifted anywhere shows.
    static std::string recording(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t index = 0; index < size; ++index)
            bytes[index] = static_cast<char>((index * 7 + index / 251) & 0xFF);
        return bytes;
    }

    TemporaryFolder files;
};

TEST_F(SugarSyncClientStreamingTest, AFileGoesUpAndComesDownWholeThroughFiles) {
    const auto user = authorize();
    const std::string bytes = recording(3 * 1024 * 1024 + 17);
    auto created = expect<std::optional<URL>, std::optional<SugarSyncError>>();
    client->createFileNamed("take.mp3", "audio/mpeg", *user->magicBriefcase, into(created));
    wait(created);
    ASSERT_TRUE(created->get<0>());
    const URL file = *created->get<0>();

    auto uploaded = expect<std::optional<SugarSyncError>>();
    client->uploadFileWithURL(file, writeFile("take.mp3", bytes), into(uploaded));
    wait(uploaded);
    ASSERT_FALSE(uploaded->error());
    EXPECT_TRUE(service.storedBytes(file.absoluteString()) == bytes);
    const auto sent = requests().back();
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.path, file.path() + "/data");

    const std::string destination = files.path() + "/down.mp3";
    auto downloaded = expect<std::optional<SugarSyncError>>();
    client->downloadFileDataWithURL(file, destination, into(downloaded));
    wait(downloaded);
    ASSERT_FALSE(downloaded->error());
    EXPECT_TRUE(contents(destination) == bytes);
    EXPECT_EQ(std::filesystem::status(destination).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SugarSyncClientStreamingTest, AFailedOrCancelledDownloadLeavesNoFile) {
    const auto user = authorize();
    const std::string file =
        service.addFile(user->magicBriefcase->absoluteString(), "take.mp3", "audio/mpeg", recording(100000));
    struct Case {
        std::string name;
        bool cancel;
        std::int64_t code;
    };
    const Case cases[] = {
        {"cut off by the server", false, static_cast<int>(URLErrorCode::networkConnectionLost)},
        {"cancelled while it waits for the answer", true, static_cast<int>(URLErrorCode::cancelled)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string destination = files.path() + "/" + testCase.name + ".mp3";
        const auto before = requests().size();
        if (testCase.cancel) {
            service.server().holdAnswers();
        } else {
            service.server().setDropAfterBodyBytes(5000);
        }
        auto downloaded = expect<std::optional<SugarSyncError>>();
        auto transfer = client->downloadFileDataWithURL(url(file), destination, into(downloaded));
        if (testCase.cancel) {
            ASSERT_TRUE(service.server().waitForRequestCount(before + 1, 10));
            transfer->cancel();
            // Ended at once, before the server answered.
            EXPECT_EQ(downloaded->calls, 1);
            service.server().releaseAnswers();
        }
        wait(downloaded);
        service.server().setDropAfterBodyBytes(std::nullopt);
        ASSERT_TRUE(downloaded->error());
        EXPECT_EQ(downloaded->error()->code, testCase.code);
        EXPECT_FALSE(std::filesystem::exists(destination));
    }
}

TEST_F(SugarSyncClientStreamingTest, TheAccessTokenGoesOnlyToTheConfiguredHost) {
    const auto user = authorize();
    const std::string accessToken = service.issuedAccessTokens().at(0);
    // The same server under another host name, as an answer might name it.
    const std::string elsewhere =
        service.server().baseURLWithHost("localhost") + user->magicBriefcase->path();
    service.server().clearRequests();
    auto fetched = expect<std::optional<Data>, std::optional<SugarSyncError>>();
    client->getResource(url(elsewhere), "folder", into(fetched));
    wait(fetched);
    auto home = expect<std::optional<Data>, std::optional<SugarSyncError>>();
    client->getResource(*user->magicBriefcase, "folder", into(home));
    wait(home);
    ASSERT_FALSE(home->error());

    const auto sent = requests();
    ASSERT_GE(sent.size(), 2u);
    for (const auto& request : sent) {
        const bool toConfiguredHost = request.header("Host").starts_with("127.0.0.1");
        SCOPED_TRACE(request.header("Host") + request.target);
        EXPECT_EQ(request.hasHeader("Authorization"), toConfiguredHost);
        if (toConfiguredHost) {
            EXPECT_EQ(request.header("Authorization"), accessToken);
        }
    }
}

} // namespace
