/*
 * Shared helpers for the library tests: building file name lists, writing files of a given size,
 * writing files with strictly rising creation dates, and writing a silent WAV.
 */
#include "library/LibraryTestSupport.h"

#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<File>>& files) {
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file->nameWithExtension());
    return names;
}

void writeFileOfSize(const std::string& path, std::size_t size) {
    writeTextFile(path, std::string(size, 'x'));
}

void writeFilesInCreationOrder(const std::vector<SizedFile>& files) {
    std::optional<Date> previous;
    for (const auto& file : files) {
        // Each file is rewritten until its creation date is later than the previous file's: the
        // file is removed, the clock gets a millisecond, and the write is tried again, up to 1000
        // tries.
        for (int attempt = 0;; ++attempt) {
            ASSERT_LT(attempt, 1000) << "the file system's clock does not move";
            writeFileOfSize(file.path, file.size);
            const auto created = File(URL::fileURLWithPath(file.path)).creationDate();
            ASSERT_TRUE(created) << "the file system records no creation date";
            if (!previous || *created > *previous) {
                previous = created;
                break;
            }
            std::filesystem::remove(file.path);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// Builds the header by hand, little-endian. Two seconds gives 16000 × 2 × 2 = 64000 data bytes.
void writeSilentWav(const std::string& path, int seconds) {
    constexpr std::uint32_t sampleRate = 16000, bytesPerSample = 2;
    const std::uint32_t dataSize = sampleRate * bytesPerSample * static_cast<std::uint32_t>(seconds);
    std::string bytes;
    auto text = [&](const char* value) { bytes.append(value, 4); };
    auto number = [&](std::uint32_t value, int width) {
        for (int index = 0; index < width; ++index)
            bytes.push_back(static_cast<char>((value >> (8 * index)) & 0xff));
    };
    text("RIFF");
    // 36 counts the header bytes after this field besides the data: "WAVE" 4, the fmt chunk header
    // 8 and body 16, and the data chunk header 8; for two seconds the field holds 64036.
    number(36 + dataSize, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2); // PCM
    number(1, 2); // mono
    number(sampleRate, 4);
    // Byte rate, block size and bits per sample follow for mono 16-bit samples.
    number(sampleRate * bytesPerSample, 4);
    number(bytesPerSample, 2);
    number(16, 2);
    text("data");
    number(dataSize, 4);
    bytes.append(dataSize, '\0');
    writeTextFile(path, bytes);
}
