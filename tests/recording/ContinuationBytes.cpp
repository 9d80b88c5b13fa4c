/*
 * Helpers for tests of continuing an MP3 recording. One encodes a tone into MP3 bytes in a format
 * that fits the given file. The other repeats the steps the recording screen takes before
 * continuing a file, counting the bytes read along the way.
 */
#include "recording/ContinuationBytes.h"

#include "recording/Mp3Encoder.h"
#include "recording/Mp3FileLayout.h"

#include "support/BytesRead.h"

#include <cmath>
#include <gtest/gtest.h>

Data continuationBytes(const Mp3RecordingFile& file, double seconds) {
    auto settings = Mp3EncoderSettings{};
    // With a known stream format, the encoder follows it and the file's average bit rate;
    // otherwise the default settings make a new stream.
    if (file.streamFormat()) settings = settings.continuing(*file.streamFormat(), file.averageBitRate());
    auto encoder = Mp3Encoder::make(settings);
    EXPECT_TRUE(encoder) << encoder.error().localizedDescription;
    if (!encoder) return {};
    // This makes one sample per tick at the settings' sample rate: a 440 Hz sine with a peak of
    // 8000, about a quarter of the 16-bit range.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * settings.sampleRate));
    for (std::size_t index = 0; index < samples.size(); ++index)
        samples[index] =
            static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * index / settings.sampleRate));
    Data bytes = *(*encoder)->encode(samples);
    // flush returns the frames the encoder still holds; they are appended so the bytes end as a
    // whole stream.
    const Data rest = *(*encoder)->flush();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

Continuation continueAsTheScreenDoes(const std::string& path) {
    Continuation continuation;
    const auto before = bytesReadByThisThread();
    auto stated = Mp3FileLayout::readFromHeader(path);
    EXPECT_TRUE(stated) << stated.error().localizedDescription;
    // When no header could be read, or it holds no layout, the backup is taken without one.
    auto backup =
        stated && *stated ? ContinuedFileBackup::take(path, **stated) : ContinuedFileBackup::take(path);
    EXPECT_TRUE(backup) << backup.error().localizedDescription;
    if (!backup) return continuation;
    auto file = Mp3RecordingFile::open(path, backup->layout() ? &*backup->layout() : nullptr);
    EXPECT_TRUE(file) << file.error().localizedDescription;
    // The count is the difference from the one taken at the start, so it covers only the header
    // read, the backup and the open.
    continuation.bytesRead = bytesReadByThisThread() - before;
    continuation.backup = std::move(*backup);
    if (file) continuation.file = std::move(*file);
    return continuation;
}
