#include "recording/ContinuationBytes.h"

#include "recording/Mp3Encoder.h"

#include <cmath>
#include <gtest/gtest.h>

Data continuationBytes(const Mp3RecordingFile& file, double seconds) {
    auto settings = Mp3EncoderSettings{};
    if (file.streamFormat()) settings = settings.continuing(*file.streamFormat(), file.averageBitRate());
    auto encoder = Mp3Encoder::make(settings);
    EXPECT_TRUE(encoder) << encoder.error().localizedDescription;
    if (!encoder) return {};
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * settings.sampleRate));
    for (std::size_t index = 0; index < samples.size(); ++index)
        samples[index] =
            static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * index / settings.sampleRate));
    Data bytes = *(*encoder)->encode(samples);
    const Data rest = *(*encoder)->flush();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}
