#pragma once

#include "platform/audio/AVAssetReader.h"
#include "platform/audio/AVURLAsset.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "waveform/TempiFFT.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Reads an audio file once and reduces it to a requested number of waveform values (0 full scale ... 1
// at or below the noise floor), one per pixel column. The file is decoded to 16-bit PCM in blocks and
// reduced as it streams, so memory grows with the number of values asked for, not with the file.
//
// An MP3 recording in one format is read in segments on every core: each segment starts at a column
// boundary (its decoder a few frames earlier, so MP3's bit reservoir is whole) and reduces its own
// columns, and the columns are put together in order: the very values of one pass from the start. Should
// a segment come up short or meet a damaged packet, the file is read again in that one pass.
//
// Protocol: create() per file; set noiseFloorDecibelCutoff if wanted; then one samples() request. The
// request returns at once; the completion runs later on a global queue of the requested quality of
// service (or the duration loader's queue when the duration cannot be loaded) and never on the main
// queue. A second request on the same analyzer is refused. The analyzer stays alive until its
// completion has run.
class WaveformAnalyzer : public std::enable_shared_from_this<WaveformAnalyzer> {
  public:
    using Completion = std::function<void(std::optional<std::vector<float>> samples)>;
    using SpectrumCompletion = std::function<void(std::optional<std::vector<float>> samples,
                                                  std::vector<std::shared_ptr<TempiFFT>> spectrum)>;

    // None, with the console line "ERROR loading asset / audio track", when the file cannot be read or
    // has no audio track.
    static std::shared_ptr<WaveformAnalyzer> create(const URL& audioAssetURL);

    // The level at and below which everything is silence; also the divisor of the final scaling. Must be
    // finite and below 0 when a request starts; the request keeps the value it started with.
    float noiseFloorDecibelCutoff() const { return noiseFloorDecibelCutoff_.load(); }
    void setNoiseFloorDecibelCutoff(float decibels) { noiseFloorDecibelCutoff_.store(decibels); }

    // Exactly count values, or none when the analysis fails. A count of 0 or less gives an empty array.
    void samples(int count, QualityOfService qos, Completion completionHandler);
    // The same, and with fftBands the magnitude spectrum of every block of 4096 samples averaged into that
    // many bands, as the second result.
    void samples(int count, std::optional<int> fftBands, QualityOfService qos,
                 SpectrumCompletion completionHandler);

  private:
    WaveformAnalyzer(std::shared_ptr<AVURLAsset> asset, std::unique_ptr<AVAssetReader> reader,
                     AVAssetTrack track)
        : asset_(std::move(asset)), assetReader_(std::move(reader)), audioAssetTrack_(std::move(track)) {}

    // The columns first ... end - 1 of a reading of samplesPerValue samples each; the last segment reads
    // to the end of the file.
    struct Segment {
        std::size_t firstColumn;
        std::size_t endColumn;
        bool isLast;
    };

    long long totalSampleCount() const;
    void readSamples(long long totalSamples, int count, float noiseFloor, std::optional<int> fftBands,
                     const SpectrumCompletion& completion);
    // How many segments the columns are read in; 1 means one pass.
    std::size_t segmentCountFor(long long totalSamples, int count, std::optional<int> fftBands) const;
    // The values of every segment in order, or none when one of them could not be read whole.
    std::optional<std::vector<float>> readInSegments(std::size_t segmentCount, std::size_t samplesPerValue,
                                                     int count, float noiseFloor) const;
    std::optional<std::vector<float>> readSegment(const Segment& segment, std::size_t samplesPerValue,
                                                  float noiseFloor) const;

    std::atomic<float> noiseFloorDecibelCutoff_{-50.0f};
    std::shared_ptr<AVURLAsset> asset_;
    std::unique_ptr<AVAssetReader> assetReader_;
    AVAssetTrack audioAssetTrack_;
    std::atomic<bool> requested_{false};
};
