#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/kits/ftp/FTPRequest.h"
#include "platform/kits/ftp/FTPTransfer.h"
#include "support/FTPTestServer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <random>

namespace {

// A reader that stops reading holds the transfer at the buffer's bound; once it reads again every byte
// comes, in order.
TEST(FTPTransferConcurrencyTest, AServerFasterThanItsReaderWaitsAtTheBuffersBound) {
    FTPTestServer server;
    std::string bytes(8 * 1024 * 1024, '\0');
    std::mt19937 generator(5);
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    writeTextFile(server.root() + "/large.bin", bytes);

    auto request = makeFTPRequest(server.url("/large.bin"),
                                  {FTPTestServer::writer.name, FTPTestServer::writer.password});
    ASSERT_TRUE(request);
    std::atomic<int> changes{0};
    FTPTransfer transfer(std::move(*request), FTPTransferDirection::fromServer, [&] { ++changes; });
    transfer.start();

    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return transfer.snapshot().bufferedBytes >= FTPTransfer::bufferLimit; }, 30));
    const int changesAtTheBound = changes;
    RunLoop::main().runUntil([] { return false; }, 0.3); // the server could send much more meanwhile
    EXPECT_LE(changes - changesAtTheBound, 1);
    EXPECT_LT(transfer.snapshot().bufferedBytes, FTPTransfer::bufferLimit + 128 * 1024);
    EXPECT_EQ(transfer.snapshot().phase, FTPTransfer::Phase::open);

    std::string received;
    std::vector<std::uint8_t> block(32768);
    long count = 0;
    while ((count = transfer.take(block.data(), block.size())) > 0)
        received.append(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(received == bytes);
    EXPECT_EQ(transfer.snapshot().phase, FTPTransfer::Phase::succeeded);
}

// Once the process is asked to end, a transfer fails as it starts, told, and asks nothing of the server.
TEST(FTPTransferConcurrencyTest, NothingStartsOnceTheProcessIsAskedToEnd) {
    FTPTestServer server;
    writeTextFile(server.root() + "/a.mp3", "bytes");
    auto request =
        makeFTPRequest(server.url("/a.mp3"), {FTPTestServer::writer.name, FTPTestServer::writer.password});
    ASSERT_TRUE(request);
    std::atomic<int> changes{0};
    FTPTransfer transfer(std::move(*request), FTPTransferDirection::fromServer, [&] { ++changes; });
    TerminationRequest::request();
    transfer.start();
    TerminationRequest::withdrawForTesting();
    EXPECT_EQ(transfer.snapshot().phase, FTPTransfer::Phase::failed);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(transfer.error());
    EXPECT_EQ(transfer.error()->localizedDescription, "The device is ending");
    std::uint8_t byte = 0;
    EXPECT_EQ(transfer.take(&byte, 1), -1);
}

// A screen still shown when the device ends keeps its stream, so the transfer abandoned then is never
// destroyed: its worker ends all the same, and leaves no ended thread that nobody joins (ThreadSanitizer
// fails the process over one).
TEST(FTPTransferConcurrencyTest, ATransferAbandonedAtTheEndWhoseOwnerStaysLeavesNoThreadToJoin) {
    FTPTestServer server;
    writeTextFile(server.root() + "/a.mp3", "bytes");
    server.neverAnswer("RETR");
    auto request =
        makeFTPRequest(server.url("/a.mp3"), {FTPTestServer::writer.name, FTPTestServer::writer.password});
    ASSERT_TRUE(request);
    auto* kept = new FTPTransfer(std::move(*request), FTPTransferDirection::fromServer, [] {});
    kept->start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.heardUnanswered("RETR"); }, 30));
    TerminationRequest::request();
    const bool abandoned =
        RunLoop::main().runUntil([&] { return kept->snapshot().phase == FTPTransfer::Phase::failed; }, 30);
    TerminationRequest::withdrawForTesting();
    EXPECT_TRUE(abandoned);
}

} // namespace
