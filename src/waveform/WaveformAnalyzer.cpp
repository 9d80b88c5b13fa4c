/*
 * Reads the first audio track of a file as 16-bit linear PCM and reduces it to a requested number
 * of waveform values, optionally with a spectrum of 4096-sample Hann-windowed blocks. create opens
 * the asset and a reader; samples checks its arguments once, waits for the duration, counts the
 * samples and moves the work to a global queue. readSamples first tries a parallel read in
 * segments, each with its own reader over a time range, and reads sequentially with the shared
 * reader when segmenting is not possible or a segment fails. Each path ends in one call of the
 * completion handler.
 */
#include "waveform/WaveformAnalyzer.h"

#include "platform/foundation/ConcurrentPerform.h"
#include "platform/foundation/Console.h"
#include "waveform/WaveformReducer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t spectrumBlockSamples = 4096;
// The spectrum is read at this rate whatever the file's own.
constexpr float spectrumSampleRate = 44100;
// Totals stay within what a double counts exactly, so a wild duration cannot overflow the conversion.
constexpr long long largestSampleCount = 1LL << 53;
// Segments per core, so a core slowed by other work holds up a small part only.
constexpr std::size_t segmentsPerCore = 4;
// Below this many samples a segment costs more in starting its decoder than it saves.
constexpr long long smallestSegmentSamples = 1 << 17;

} // namespace

std::shared_ptr<WaveformAnalyzer> WaveformAnalyzer::create(const URL& audioAssetURL) {
    // Precise timing is requested because the sample count comes from the duration and segments
    // are located by time.
    auto asset =
        AVURLAsset::URLAssetWithURL(audioAssetURL, AVURLAssetOptions{.preferPreciseDurationAndTiming = true});
    auto reader = AVAssetReader::assetReaderWithAsset(asset);
    const auto tracks = asset->tracksWithMediaType(AVMediaTypeAudio);
    if (!reader || tracks.empty()) {
        consoleLog("ERROR loading asset / audio track");
        return nullptr;
    }
    return std::shared_ptr<WaveformAnalyzer>(new WaveformAnalyzer(asset, std::move(*reader), tracks.front()));
}

void WaveformAnalyzer::samples(int count, QualityOfService qos, Completion completionHandler) {
    // The plain form requests no spectrum and drops the empty FFT list.
    samples(count, std::nullopt, qos,
            [completionHandler = std::move(completionHandler)](std::optional<std::vector<float>> values,
                                                               std::vector<std::shared_ptr<TempiFFT>>) {
                completionHandler(std::move(values));
            });
}

void WaveformAnalyzer::samples(int count, std::optional<int> fftBands, QualityOfService qos,
                               SpectrumCompletion completionHandler) {
    // shared_from_this needs the analyzer to be owned by a shared_ptr, as create makes it; the
    // captured pointer keeps it alive through the asynchronous callbacks.
    auto self = shared_from_this();
    // Failures still reply asynchronously on the global queue of the requested quality, so the
    // handler never runs inside this call.
    auto fail = [&](const std::string& line, std::optional<std::vector<float>> result) {
        consoleLog(line);
        DispatchQueue::global(qos).async(
            [self, result, completionHandler] { completionHandler(result, {}); });
    };
    // exchange sets the flag and returns its old value in one atomic step, so only the first of
    // any calls proceeds, even concurrent ones.
    if (requested_.exchange(true)) {
        fail("ERROR: the waveform analyzer was asked twice; it reads its file once", std::nullopt);
        return;
    }
    if (count <= 0) {
        // A count of 0 or less gets an empty list rather than none, unlike the other argument
        // failures.
        fail("ERROR: waveform sample count must be greater than 0, got " + std::to_string(count),
             std::vector<float>{});
        return;
    }
    // Read once: the value checked here is the one the reduction uses, whatever is set meanwhile.
    const float noiseFloor = noiseFloorDecibelCutoff();
    // The negated comparison also rejects NaN; 0 dB and above are refused, while -50 passes.
    if (!std::isfinite(noiseFloor) || !(noiseFloor < 0)) {
        fail("ERROR: the noise floor must be a finite level below 0 dB, got " + std::to_string(noiseFloor),
             std::nullopt);
        return;
    }
    // The output is attached to the shared reader now, before reading starts, for the sequential
    // pass.
    assetReader_->addOutput(
        std::make_shared<AVAssetReaderTrackOutput>(audioAssetTrack_, AVLinearPCMOutputSettings{}));
    asset_->loadValuesAsynchronouslyForKeys(
        {"duration"}, [self, count, noiseFloor, fftBands, qos, completionHandler] {
            std::optional<Error> error;
            if (self->asset_->statusOfValueForKey("duration", &error) != AVKeyValueStatus::loaded) {
                consoleLog("failed to load due to: " +
                           (error ? error->localizedDescription : std::string("unknown error")));
                completionHandler(std::nullopt, {});
                return;
            }
            // Counted only after the duration has loaded, since the count derives from it.
            const long long totalSamples = self->totalSampleCount();
            DispatchQueue::global(qos).async(
                [self, totalSamples, count, noiseFloor, fftBands, completionHandler] {
                    self->readSamples(totalSamples, count, noiseFloor, fftBands, completionHandler);
                });
        });
}

// Counts interleaved samples, frames times channels: 44100 Hz, 2 channels and a duration of 441000
// over timescale 44100 give 882000. With several format descriptions the last one decides; none
// gives 0; a non-finite or non-positive count gives 0 and a huge one is capped at 2 to the 53rd.
long long WaveformAnalyzer::totalSampleCount() const {
    const CMTime duration = asset_->duration();
    long long total = 0;
    for (const AudioStreamBasicDescription& description : audioAssetTrack_.formatDescriptions) {
        const double frames = std::floor(description.sampleRate * static_cast<double>(duration.value) /
                                         static_cast<double>(duration.timescale));
        const double samples = static_cast<double>(description.channelsPerFrame) * frames;
        total = std::isfinite(samples) && samples > 0
                    ? static_cast<long long>(std::min(samples, static_cast<double>(largestSampleCount)))
                    : 0;
    }
    return total;
}

std::size_t WaveformAnalyzer::segmentCountFor(long long totalSamples, int count,
                                              std::optional<int> fftBands) const {
    // One segment means one sequential pass: chosen when a spectrum is wanted, since only that
    // pass computes it, when the packet map is missing or not decodable in parts, or with fewer
    // than two cores.
    const auto map = asset_->packetMap();
    if (fftBands || !map || !map->decodableInParts) return 1;
    const auto cores = activeProcessorCount();
    if (cores < 2) return 1;
    const auto largest = static_cast<std::size_t>(totalSamples / smallestSegmentSamples);
    // The least of four segments per core, the value count and one per 131072 samples, at least 1:
    // 8 cores, 1000 values and 1,000,000 samples give 7.
    return std::max<std::size_t>(
        1, std::min({cores * segmentsPerCore, static_cast<std::size_t>(count), largest}));
}

std::optional<std::vector<float>> WaveformAnalyzer::readInSegments(std::size_t segmentCount,
                                                                   std::size_t samplesPerValue, int count,
                                                                   float noiseFloor) const {
    const auto columns = static_cast<std::size_t>(count);
    std::vector<std::optional<std::vector<float>>> parts(segmentCount);
    concurrentPerform(segmentCount, [&](std::size_t index) {
        // Integer division shares the columns evenly: 10 columns in 3 segments are 0 to 3, 3 to 6
        // and 6 to 10, the last marked as reading to the end.
        const Segment segment{index * columns / segmentCount, (index + 1) * columns / segmentCount,
                              index + 1 == segmentCount};
        // Each call writes only its own slot of parts, so the calls share no written state.
        parts[index] = readSegment(segment, samplesPerValue, noiseFloor);
    });
    std::vector<float> values;
    values.reserve(columns);
    for (const auto& part : parts) {
        // One failed segment discards every part; readSamples then reads the whole file
        // sequentially.
        if (!part) return std::nullopt;
        values.insert(values.end(), part->begin(), part->end());
    }
    return values;
}

std::optional<std::vector<float>>
WaveformAnalyzer::readSegment(const Segment& segment, std::size_t samplesPerValue, float noiseFloor) const {
    // Each segment gets its own reader over its own time range, leaving the shared reader for the
    // sequential pass.
    auto reader = AVAssetReader::assetReaderWithAsset(asset_);
    if (!reader) return std::nullopt;
    auto output = std::make_shared<AVAssetReaderTrackOutput>(audioAssetTrack_, AVLinearPCMOutputSettings{});
    (*reader)->addOutput(output);
    const AudioStreamBasicDescription& format = audioAssetTrack_.formatDescriptions.front();
    // At least one channel, so the divisions below never divide by zero.
    const auto channels = static_cast<long long>(std::max<std::uint32_t>(1, format.channelsPerFrame));
    const auto rate = static_cast<std::int32_t>(format.sampleRate);
    const auto firstSample = static_cast<long long>(segment.firstColumn * samplesPerValue);
    const auto wantedSamples =
        static_cast<long long>((segment.endColumn - segment.firstColumn) * samplesPerValue);
    // A column may start inside a frame: the frame is read and its samples before the column dropped.
    const long long firstFrame = firstSample / channels;
    // With 2 channels, sample 1001 lies in frame 500 and 1 sample is dropped before it.
    long long toDrop = firstSample % channels;
    // The last segment reads to the end of the track; others round their end up to a whole frame:
    // samples 1001 to 2001 with 2 channels span frames 500 to 1001, 501 frames.
    const long long frames = segment.isLast
                                 ? std::numeric_limits<std::int64_t>::max() / 2
                                 : (firstSample + wantedSamples + channels - 1) / channels - firstFrame;
    (*reader)->timeRange = CMTimeRange{CMTime{firstFrame, rate}, CMTime{frames, rate}};

    WaveformReducer reducer(noiseFloor, samplesPerValue, segment.endColumn - segment.firstColumn);
    std::vector<std::int16_t> block;
    long long reduced = 0;
    if (!(*reader)->startReading()) return std::nullopt;
    // A segment other than the last stops once it has its wanted samples; the last reads until the
    // buffers run out.
    while (segment.isLast || reduced < wantedSamples) {
        auto buffer = (*reader)->copyNextSampleBuffer();
        if (!buffer || buffer->dataBuffer.empty()) break;
        block.resize(buffer->dataBuffer.size() / sizeof(std::int16_t));
        std::memcpy(block.data(), buffer->dataBuffer.data(), block.size() * sizeof(std::int16_t));
        auto available = static_cast<long long>(block.size());
        const long long dropped = std::min(toDrop, available);
        toDrop -= dropped;
        available -= dropped;
        // Earlier segments take no more than they still want, so the surplus of a rounded-up frame
        // is not reduced twice.
        const long long taken = segment.isLast ? available : std::min(available, wantedSamples - reduced);
        reducer.process(block.data() + dropped, static_cast<std::size_t>(taken));
        reduced += taken;
    }
    // The last segment must reach completed; the others stop early on purpose, so they need the
    // exact count and no failure.
    const bool whole = segment.isLast
                           ? (*reader)->status() == AVAssetReaderStatus::completed
                           : reduced == wantedSamples && (*reader)->status() != AVAssetReaderStatus::failed;
    // A segment whose output skipped damaged data is rejected as well.
    if (!whole || output->skippedDamage()) return std::nullopt;
    return reducer.finish();
}

void WaveformAnalyzer::readSamples(long long totalSamples, int count, float noiseFloor,
                                   std::optional<int> fftBands, const SpectrumCompletion& completion) {
    // The integer quotient, at least 1: 882000 samples over 1000 values gives 882, and fewer
    // samples than values still gives 1.
    const auto samplesPerValue = static_cast<std::size_t>(std::max(1LL, totalSamples / count));
    if (const std::size_t segments = segmentCountFor(totalSamples, count, fftBands); segments > 1) {
        if (auto values = readInSegments(segments, samplesPerValue, count, noiseFloor)) {
            completion(std::move(values), {});
            return;
        }
    }
    WaveformReducer reducer(noiseFloor, samplesPerValue, static_cast<std::size_t>(count));
    std::vector<std::shared_ptr<TempiFFT>> spectrum;
    std::vector<std::int16_t> spectrumPending;

    std::vector<std::int16_t> block;
    assetReader_->startReading();
    // Reading goes on while the status stays reading; a reader that did not start skips the loop
    // and is reported by the status check below.
    while (assetReader_->status() == AVAssetReaderStatus::reading) {
        auto buffer = assetReader_->copyNextSampleBuffer();
        if (!buffer || buffer->dataBuffer.empty()) break;
        const std::size_t sampleCount = buffer->dataBuffer.size() / sizeof(std::int16_t);
        block.resize(sampleCount);
        std::memcpy(block.data(), buffer->dataBuffer.data(), sampleCount * sizeof(std::int16_t));
        reducer.process(block.data(), block.size());

        if (fftBands) {
            // Samples gather across buffers so each transform sees a full block: buffers of 3000
            // samples give one block after the second buffer and leave 1904 pending.
            spectrumPending.insert(spectrumPending.end(), block.begin(), block.end());
            std::size_t consumed = 0;
            for (; consumed + spectrumBlockSamples <= spectrumPending.size();
                 consumed += spectrumBlockSamples) {
                auto fft =
                    std::make_shared<TempiFFT>(static_cast<int>(spectrumBlockSamples), spectrumSampleRate);
                // Each block gets its own TempiFFT, and so its own Hann window of the block's
                // length.
                fft->windowType = TempiFFTWindowType::hann;
                fft->forwardTransform(std::vector<float>(
                    spectrumPending.begin() + static_cast<long>(consumed),
                    spectrumPending.begin() + static_cast<long>(consumed + spectrumBlockSamples)));
                // The bands span 0 to the Nyquist frequency of 22050 Hz.
                fft->averageLinearBands(*fftBands, 0, spectrumSampleRate / 2);
                spectrum.push_back(std::move(fft));
            }
            // Only whole blocks are consumed; fewer than 4096 samples left at the end are never
            // transformed.
            spectrumPending.erase(spectrumPending.begin(),
                                  spectrumPending.begin() + static_cast<long>(consumed));
        }
    }
    std::vector<float> values = reducer.finish();
    // Values are returned only when the reader completed; a break on an empty buffer while still
    // reading ends in the failure report.
    if (assetReader_->status() == AVAssetReaderStatus::completed) {
        completion(std::move(values), std::move(spectrum));
        return;
    }
    consoleLog("ERROR: reading waveform audio data has failed " +
               descriptionOfAVAssetReaderStatus(assetReader_->status()));
    completion(std::nullopt, {});
}
