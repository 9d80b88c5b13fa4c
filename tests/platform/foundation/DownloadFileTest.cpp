/*
 * Tests DownloadFile, which writes incoming bytes into a folder and gives them a lasting name only
 * through keep(); if the object is destroyed without keep(), nothing is left. The parameterized
 * fixture runs each case with unnamed files allowed and not allowed. On the named path a hidden
 * file exists while writing, and removeUnfinishedDownloads clears such files from an earlier run.
 * Cases that change process limits or kill the writer run in a forked child, so the test process
 * itself is untouched.
 */
#include "platform/foundation/DownloadFile.h"
#include "platform/foundation/TransientFileName.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Counts every entry, hidden ones included, since directory_iterator skips only . and ..
std::size_t entriesIn(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// Runs body in a child process and returns its exit code, or -signal when a signal ended it.
template <typename Body> int inChild(Body body) {
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs no atexit handlers and flushes no stdio buffers
    // inherited from the parent.
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by SIGKILL gives -SIGKILL, which sets it apart from any exit code the body
    // returns.
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

class DownloadFileTest : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override { DownloadFile::setUnnamedFilesAllowed(GetParam()); }
    // Restores the setting so that a Named run does not carry over into later tests.
    void TearDown() override { DownloadFile::setUnnamedFilesAllowed(true); }

    TemporaryFolder folder;
};

TEST_P(DownloadFileTest, AWholeFileIsKeptUnderAHiddenNameWithItsBytes) {
    auto file = DownloadFile::create(folder.path());
    ASSERT_TRUE(file) << file.error().localizedDescription;
    ASSERT_TRUE(file->append("take", 4));
    // The folder is empty before keep() only when unnamed files are allowed; the named path
    // already has an entry there.
    if (GetParam()) {
        EXPECT_EQ(entriesIn(folder.path()), 0u) << "an unfinished download has no name";
    }
    auto kept = file->keep();
    ASSERT_TRUE(kept) << kept.error().localizedDescription;
    EXPECT_TRUE(isTransientFileName(std::filesystem::path(*kept).filename().string()));
    EXPECT_EQ(readTextFile(*kept), "take");
    // Masking with perms::all drops the special bits; the kept file is owner read and write only.
    EXPECT_EQ(std::filesystem::status(*kept).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_P(DownloadFileTest, AFileGivenUpLeavesNothing) {
    {
        auto file = DownloadFile::create(folder.path());
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->append("half", 4));
    }
    EXPECT_EQ(entriesIn(folder.path()), 0u);
}

TEST_P(DownloadFileTest, BytesPastTheDeclaredSizeEndTheDownloadUnwritten) {
    auto file = DownloadFile::create(folder.path());
    ASSERT_TRUE(file);
    file->limitTo(1000);
    file->limitTo(2000); // the lowest declared size holds
    // 600 + 600 = 1200 passes the 1000 limit, so the second append writes none of its bytes and
    // size stays at 600. The message reports the total that would have arrived.
    ASSERT_TRUE(file->append(std::string(600, 'a').data(), 600));
    const auto past = file->append(std::string(600, 'b').data(), 600);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().code, DownloadFile::pastDeclaredSize);
    EXPECT_EQ(past.error().localizedDescription, "1200 bytes arrived of the 1000 the server declared");
    EXPECT_EQ(file->size(), 600u);
    EXPECT_FALSE(file->append("c", 1)) << "the download stays ended";
    // keep() fails as well, so a download that ended this way never gets a name.
    EXPECT_FALSE(file->keep());
}

TEST_P(DownloadFileTest, AWriteThatFailsEndsTheDownloadAndSaysWhy) {
    const bool unnamed = GetParam();
    // This runs in a child because the file size limit and the ignored SIGXFSZ would otherwise
    // stay with the test process. With SIGXFSZ ignored, an oversized write fails with EFBIG
    // instead of ending the process.
    const int code = inChild([&] {
        DownloadFile::setUnnamedFilesAllowed(unnamed);
        std::signal(SIGXFSZ, SIG_IGN);
        // A 4096-byte file size limit: the first 3000-byte block fits, and the second would reach
        // 6000, so that write fails.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto file = DownloadFile::create(folder.path());
        // Each distinct return code names the step that failed, so the parent's EXPECT_EQ shows
        // where it stopped.
        if (!file) return 10;
        const std::string block(3000, 'z');
        if (!file->append(block.data(), block.size())) return 11;
        const auto failed = file->append(block.data(), block.size());
        if (failed || failed.error().code != EFBIG) return 12;
        if (failed.error().localizedDescription != "File too large") return 13;
        return file->append("z", 1) ? 14 : 0;
    });
    EXPECT_EQ(code, 0);
    // Even after a failed write, nothing remains in the folder.
    EXPECT_EQ(entriesIn(folder.path()), 0u);
}

// The name callback turns true and false into Unnamed and Named in the test names.
INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, DownloadFileTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Unnamed") : std::string("Named");
                         });

TEST(DownloadFileKillTest, AProcessKilledMidDownloadLeavesNothingBehind) {
    TemporaryFolder folder;
    const int code = inChild([&] {
        auto file = DownloadFile::create(folder.path());
        if (!file || !file->append(std::string(100000, 'k').data(), 100000)) return 1;
        ::raise(SIGKILL);
        return 2;
    });
    EXPECT_EQ(code, -SIGKILL);
    EXPECT_EQ(entriesIn(folder.path()), 0u);
}

TEST(DownloadFileKillTest, WhatAKilledNamedDownloadLeftGoesAtTheNextStartAndNothingElse) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.file("Sub"));
    const int code = inChild([&] {
        // The named path is forced and placed in a subfolder, so the cleanup must search below the
        // folder it is given.
        DownloadFile::setUnnamedFilesAllowed(false);
        auto file = DownloadFile::create(folder.file("Sub"));
        if (!file || !file->append("k", 1)) return 1;
        ::raise(SIGKILL);
        return 2;
    });
    ASSERT_EQ(code, -SIGKILL);
    // The killed child left exactly one file in Sub.
    ASSERT_EQ(entriesIn(folder.file("Sub")), 1u);
    // A leftover with a different prefix, which the cleanup still recognizes and removes.
    const std::string older = ".sugarsync-download-0F1E2D3C-4B5A-4978-8877-665544332211";
    writeTextFile(folder.file(older), "left by an older run");
    // Names of the user's (or of an older version's, not as exact) that share a prefix stay.
    for (const char* name :
         {"take.mp3", ".hidden", "x.download-y", ".download-list", ".box-notes", ".webdav-download-x1Y2z3"})
        writeTextFile(folder.file(name), "kept");
    const std::string link = ".download-0F1E2D3C-4B5A-4978-8877-665544332212";
    // A link whose name fits the pattern is left alone, and so is the file it points to.
    std::filesystem::create_symlink(folder.file("take.mp3"), folder.file(link));
    ConsoleCapture console;
    // Two removals: the older leftover at the top and the killed child's file in Sub.
    EXPECT_EQ(removeUnfinishedDownloads(folder.path()), 2u);
    EXPECT_EQ(entriesIn(folder.file("Sub")), 0u);
    for (const char* name :
         {"take.mp3", ".hidden", "x.download-y", ".download-list", ".box-notes", ".webdav-download-x1Y2z3"})
        EXPECT_TRUE(std::filesystem::exists(folder.file(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(folder.file(older)));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file(link)));
    // Messages give the path starting from the folder's own name, not the full path.
    const std::string root = std::filesystem::path(folder.path()).filename().string();
    EXPECT_TRUE(
        console.contains("Removed " + root + "/" + older + ", left by a download that was cut short"));
    EXPECT_TRUE(console.contains("Removed " + root + "/Sub/.download-"));
    // There is exactly one line per removal; the names that were kept produce none.
    EXPECT_EQ(console.lines().size(), 2u);
}

} // namespace
