#include "recording/ContinuedFileBackup.h"
#include "recording/ContinuationBytes.h"
#include "recording/ImportedMp3.h"
#include "recording/Mp3Probe.h"
#include "recording/Mp3RecordingFile.h"

#include "support/DataFolderTest.h"

#include <filesystem>
#include <functional>

namespace {

class ContinuedFileBackupTest : public DataFolderTest {};

// What lies at the path after the restore: the recording as it was, another program's file, or nothing.
enum class LeftAtPath { recordingAsItWas, otherProgramsFile, nothing };

// A restore acts on the file it backed up, whatever another program did to the path meanwhile, or on
// nothing, and says which; the file it backed up comes back byte for byte.
TEST_F(ContinuedFileBackupTest, ARestorePutsBackOnlyTheFileItBackedUpAndSaysWhatBecameOfIt) {
    const struct {
        std::string name;
        bool continued;
        // What another program does to the path while the continuation writes.
        std::function<void(const std::string& path)> meanwhile;
        std::string told;
        LeftAtPath left;
    } cases[] = {
        {"continued, then cancelled", true, [](const std::string&) {},
         "Talk.mp3 is back as it was before the recording", LeftAtPath::recordingAsItWas},
        {"nothing recorded", false, [](const std::string&) {}, "Talk.mp3 is as it was before the recording",
         LeftAtPath::recordingAsItWas},
        {"deleted while it was continued", true,
         [](const std::string& path) { std::filesystem::remove(path); },
         "Talk.mp3 was deleted while it was being continued; nothing was put back", LeftAtPath::nothing},
        {"moved away while it was continued", true,
         [](const std::string& path) { std::filesystem::rename(path, path + ".moved"); },
         "Talk.mp3 was moved away while it was being continued; nothing was put back", LeftAtPath::nothing},
        {"replaced while it was continued", true,
         [](const std::string& path) {
             makeImportedMp3(path + ".new", 44100, 1, "-b 128 --tt Other --id3v1-only");
             std::filesystem::rename(path + ".new", path);
         },
         "Talk.mp3 was replaced by another file while it was being continued; that file is left as it is",
         LeftAtPath::otherProgramsFile},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::filesystem::remove_all(documents());
        std::filesystem::create_directories(documents());
        const std::string path =
            makeImportedMp3(documents() + "/Talk.mp3", 44100, 1, "-b 64 --tt Talk --id3v1-only");
        const auto before = fileBytes(path);
        auto backup = ContinuedFileBackup::take(path);
        ASSERT_TRUE(backup) << backup.error().localizedDescription;

        std::vector<std::uint8_t> others;
        if (item.continued) {
            auto file = Mp3RecordingFile::open(path);
            ASSERT_TRUE(file);
            const Data bytes = continuationBytes(**file);
            ASSERT_TRUE((*file)->append(Data(bytes.begin(), bytes.begin() + bytes.size() / 2)));
            item.meanwhile(path);
            if (std::filesystem::exists(path)) others = fileBytes(path);
            ASSERT_TRUE((*file)->append(Data(bytes.begin() + bytes.size() / 2, bytes.end())));
            ASSERT_TRUE((*file)->finish());
        }
        auto restored = backup->restore();
        ASSERT_TRUE(restored) << restored.error().localizedDescription;
        EXPECT_EQ(*restored, item.told);
        switch (item.left) {
        case LeftAtPath::recordingAsItWas:
            EXPECT_EQ(fileBytes(path), before);
            break;
        case LeftAtPath::otherProgramsFile:
            EXPECT_EQ(fileBytes(path), others);
            break;
        case LeftAtPath::nothing:
            EXPECT_FALSE(std::filesystem::exists(path));
            break;
        }
    }
}

// A layout read before the backup (from the header, as a continuation reads it first) is used only while it
// still describes the file: another file of the same length put at the path in between is read for itself,
// so a restore puts back that file's own header, not the first one's.
TEST_F(ContinuedFileBackupTest, ALayoutReadBeforeIsUsedOnlyForTheFileItDescribes) {
    const std::string path =
        makeImportedMp3(documents() + "/Talk.mp3", 44100, 1, "-b 64 --tt Talk --id3v1-only");
    const std::string other = makeImportedMp3(documents() + "/other.mp3", 44100, 1,
                                              "-b 64 --tt Talk --id3v1-only", "0.3*sin(2*PI*440*t)");
    ASSERT_EQ(std::filesystem::file_size(path), std::filesystem::file_size(other));
    auto earlier = Mp3FileLayout::read(path);
    ASSERT_TRUE(earlier);
    std::filesystem::rename(other, path);
    const auto before = fileBytes(path);
    auto backup = ContinuedFileBackup::take(path, *earlier);
    ASSERT_TRUE(backup) << backup.error().localizedDescription;
    auto file = Mp3RecordingFile::open(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->append(continuationBytes(**file)));
    ASSERT_TRUE((*file)->finish());
    auto restored = backup->restore();
    ASSERT_TRUE(restored) << restored.error().localizedDescription;
    EXPECT_EQ(*restored, "Talk.mp3 is back as it was before the recording");
    EXPECT_EQ(fileBytes(path), before);
}

} // namespace
