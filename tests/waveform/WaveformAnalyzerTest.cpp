/*
 * Checks WaveformAnalyzer end to end on audio files that are generated into a temporary folder.
 * The files are tones of known level, files that are empty, damaged or cut short, and long mp3s.
 * Each request goes through analyze, which waits on the main run loop for the single completion.
 * The tests then compare the columns with levels worked out by hand, or with a reference pass that
 * decodes the file in one go. Console lines are captured wherever the contract expects exactly one
 * error line.
 */
#include "waveform/WaveformAnalyzer.h"

#include "platform/audio/MediaDecoder.h"
#include "waveform/WaveformReducer.h"

#include "platform/foundation/RunLoop.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// What a completion handed over. delivered stays false if the completion never ran or the analyzer
// could not be created. samples is empty when the analyzer refused or failed.
struct Outcome {
    bool delivered = false;
    bool onMainThread = false;
    std::optional<std::vector<float>> samples;
};

// Runs one request (and then afterRequest, while it runs) and waits, on the main run loop, for its
// completion.
Outcome analyze(const std::shared_ptr<WaveformAnalyzer>& analyzer, int count,
                const std::function<void()>& afterRequest = {}) {
    // The outcome and its mutex are shared pointers captured by value, because the completion may
    // run on another thread. The lock keeps its writes apart from the final copy.
    auto outcome = std::make_shared<Outcome>();
    auto mutex = std::make_shared<std::mutex>();
    std::atomic<bool> done{false};
    analyzer->samples(count, QualityOfService::userInitiated,
                      [=, &done](std::optional<std::vector<float>> samples) {
                          std::lock_guard lock(*mutex);
                          outcome->samples = std::move(samples);
                          outcome->onMainThread = RunLoop::main().isMainThread();
                          outcome->delivered = true;
                          done = true;
                      });
    if (afterRequest) afterRequest();
    // Runs the main loop until the completion has set done, with a limit of 20. On a timeout the
    // test fails and a default Outcome is returned.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 20));
    std::lock_guard lock(*mutex);
    return *outcome;
}

Outcome analyzeFile(const std::string& path, int count, float noiseFloor = -50) {
    auto analyzer = WaveformAnalyzer::create(URL::fileURLWithPath(path));
    // An analyzer that cannot be created gives an Outcome with nothing delivered.
    if (!analyzer) return {};
    analyzer->setNoiseFloorDecibelCutoff(noiseFloor);
    return analyze(analyzer, count);
}

TEST(WaveformAnalyzerTest, TonesOfKnownAmplitudeGiveTheirValuesInEveryColumn) {
    struct Case {
        const char* name;
        std::string signal;
        float value;
        float tolerance;
    };
    TemporaryFolder folder;
    for (const Case& test : {Case{"full", squareWave(1.0), 0, 0.01f},
                             Case{"minus20", squareWave(0.1), 0.4f, 0.01f}, Case{"silence", "0", 1, 0}}) {
        const std::string path = folder.file(std::string(test.name) + ".wav");
        makeAudioFile(path, test.signal, 10.0);
        const Outcome outcome = analyzeFile(path, 1000);
        ASSERT_TRUE(outcome.samples) << test.name;
        ASSERT_EQ(outcome.samples->size(), 1000u);
        // Completions are expected off the main thread.
        EXPECT_FALSE(outcome.onMainThread);
        for (float value : *outcome.samples)
            ASSERT_NEAR(value, test.value, test.tolerance) << test.name;
    }
}

TEST(WaveformAnalyzerTest, ColumnsFollowTheLoudPartOfAStereoFile) {
    TemporaryFolder folder;
    const std::string path = folder.file("stereo.wav");
    // Loud in the second of four seconds, on both channels.
    const std::string loud = "if(between(t,1,2),sgn(sin(2*PI*300*t+0.1)),0)";
    // Four seconds in 400 columns gives 100 columns a second, so column 150 lies in the loud
    // second and columns 50 and 350 lie in silence.
    makeAudioFile(path, loud + "|" + loud, 4.0, 16000, 2);
    const Outcome outcome = analyzeFile(path, 400);
    ASSERT_TRUE(outcome.samples);
    const auto& values = *outcome.samples;
    EXPECT_EQ(values[50], 1);
    EXPECT_NEAR(values[150], 0, 0.01);
    EXPECT_EQ(values[350], 1);
}

TEST(WaveformAnalyzerTest, MoreValuesThanSamplesEndInSilence) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("short.wav"), squareWave(1.0), 0.01); // 160 samples
    const Outcome outcome = analyzeFile(folder.file("short.wav"), 500);
    ASSERT_TRUE(outcome.samples);
    ASSERT_EQ(outcome.samples->size(), 500u);
    // With 160 samples over 500 values, the early columns hold the full-scale tone (near 0). The
    // last columns get no samples and read as silence (1).
    EXPECT_LT((*outcome.samples)[10], 0.05);
    EXPECT_EQ(outcome.samples->back(), 1);
}

TEST(WaveformAnalyzerTest, AFileWithoutSamplesGivesSilenceAsASuccess) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("nothing.wav"), "0", 0.0);
    const Outcome outcome = analyzeFile(folder.file("nothing.wav"), 100);
    ASSERT_TRUE(outcome.samples);
    // A zero-length file still gives the requested count, with every column silent.
    EXPECT_EQ(*outcome.samples, std::vector<float>(100, 1.0f));
}

TEST(WaveformAnalyzerTest, AHigherNoiseFloorStillGivesValuesWithinTheScale) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("quiet.wav"), squareWave(0.01), 1.0); // -40 dB
    const Outcome outcome = analyzeFile(folder.file("quiet.wav"), 50, -30);
    // A tone at −40 dB lies below a −30 dB floor, so every column must read 1.
    ASSERT_TRUE(outcome.samples);
    for (float value : *outcome.samples)
        EXPECT_EQ(value, 1);
}

TEST(WaveformAnalyzerTest, UnreadableFilesFailWithTheirConsoleLine) {
    TemporaryFolder folder;
    std::ofstream(folder.file("empty.m4a")).close();
    std::ofstream(folder.file("noise.mp3")) << std::string(5000, 'x');
    // A missing file, an empty file and a file of 5000 junk bytes must each fail at creation with
    // exactly this one line.
    for (const char* name : {"missing.wav", "empty.m4a", "noise.mp3"}) {
        ConsoleCapture console;
        EXPECT_FALSE(WaveformAnalyzer::create(URL::fileURLWithPath(folder.file(name)))) << name;
        EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR loading asset / audio track"}) << name;
    }
}

TEST(WaveformAnalyzerTest, ATruncatedFileCompletesWithoutCrashing) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("whole.mp3"), squareWave(0.5), 3.0, 16000, 1, "-b:a 32k");
    std::ifstream whole(folder.file("whole.mp3"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    // Keeps the first half of the mp3's bytes. The test then needs only a completion, and any
    // values it gives must have the asked count and lie between 0 and 1.
    std::ofstream(folder.file("cut.mp3"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const Outcome outcome = analyzeFile(folder.file("cut.mp3"), 300);
    ASSERT_TRUE(outcome.delivered);
    if (outcome.samples) {
        ASSERT_EQ(outcome.samples->size(), 300u);
        for (float value : *outcome.samples)
            EXPECT_TRUE(value >= 0 && value <= 1);
    }
}

TEST(WaveformAnalyzerTest, RequestsOutsideTheContractCompleteWithOneConsoleLine) {
    struct Case {
        int count;
        float noiseFloor;
        bool emptyArray; // else no array
    };
    TemporaryFolder folder;
    makeAudioFile(folder.file("tone.wav"), squareWave(0.5), 0.5);
    // A count of zero or below must give an empty array. A floor of zero or above, NaN or
    // −infinity must give no array. Each case must log exactly one line that starts with "ERROR".
    for (const Case& test : {Case{0, -50, true}, Case{-3, -50, true}, Case{10, 0, false}, Case{10, 12, false},
                             Case{10, NAN, false}, Case{10, -INFINITY, false}}) {
        ConsoleCapture console;
        const Outcome outcome = analyzeFile(folder.file("tone.wav"), test.count, test.noiseFloor);
        ASSERT_TRUE(outcome.delivered);
        if (test.emptyArray) {
            ASSERT_TRUE(outcome.samples);
            EXPECT_TRUE(outcome.samples->empty());
        } else {
            EXPECT_FALSE(outcome.samples) << test.noiseFloor;
        }
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_EQ(console.lines()[0].rfind("ERROR", 0), 0u) << console.lines()[0];
    }
}

// The floor is checked when the request is made; changing it while the request runs changes nothing.
TEST(WaveformAnalyzerTest, TheNoiseFloorCheckedAtTheRequestIsTheOneTheValuesUse) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("minus20.wav"), squareWave(0.1), 1.0);
    // 0, NaN and 10 would be refused as a floor at request time, and −20 would turn the −20 dB
    // tone into 1. Each change must leave the −50 floor's 0.4.
    for (float changed : {0.0f, NAN, 10.0f, -20.0f}) {
        auto analyzer = WaveformAnalyzer::create(URL::fileURLWithPath(folder.file("minus20.wav")));
        ASSERT_TRUE(analyzer);
        const Outcome outcome =
            analyze(analyzer, 100, [&] { analyzer->setNoiseFloorDecibelCutoff(changed); });
        ASSERT_TRUE(outcome.samples) << changed;
        for (float value : *outcome.samples)
            ASSERT_NEAR(value, 0.4f, 0.01f) << changed;
    }
}

// A damaged m4a still gives its waveform, as FFmpeg's command line still decodes it, with one console line.
TEST(WaveformAnalyzerTest, ADamagedFileGivesItsWaveformWithOneConsoleLine) {
    TemporaryFolder folder;
    const std::string path = folder.file("damaged.m4a");
    makeAudioFile(path, squareWave(0.1), 3.0, 16000, 1, "-c:a aac -b:a 64k");
    // Alters bytes in the file's media data. The test then expects values at the tone's 0.4 and a
    // single console line that names the path.
    flipMediaDataBytes(path, 700);
    ConsoleCapture console;
    const Outcome outcome = analyzeFile(path, 100);
    ASSERT_TRUE(outcome.samples);
    EXPECT_EQ(outcome.samples->size(), 100u);
    EXPECT_NEAR((*outcome.samples)[10], 0.4f, 0.05f);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.contains(path));
}

// The values of one pass from the start, reduced here from what a decoder opened at the start gives, with
// the samples per value the analyzer takes from the loaded duration.
std::vector<float> valuesOfOnePass(const std::string& path, int count) {
    // The duration is loaded from the asset, as the analyzer loads it, so that the samples per
    // value match. It is total / count, and never less than 1. For a 40 s mono file at 16 kHz, the
    // total is about 640000, so 777 values take 823 samples each.
    auto asset =
        AVURLAsset::URLAssetWithURL(URL::fileURLWithPath(path), {.preferPreciseDurationAndTiming = true});
    std::atomic<bool> loaded{false};
    asset->loadValuesAsynchronouslyForKeys({"duration"}, [&] { loaded = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return loaded.load(); }, 20));
    auto decoder = MediaDecoder::open(path);
    EXPECT_TRUE(decoder);
    if (!decoder) return {};
    const PCMFormat format = (*decoder)->format();
    const CMTime duration = asset->duration();
    const long long total =
        format.channels *
        static_cast<long long>(std::floor(static_cast<double>(format.sampleRate) *
                                          static_cast<double>(duration.value) / duration.timescale));
    WaveformReducer reducer(-50, static_cast<std::size_t>(std::max(1LL, total / count)),
                            static_cast<std::size_t>(count));
    // Holds 4096 interleaved frames, so each read hands the reducer frames × channels samples.
    std::vector<std::int16_t> block(4096 * static_cast<std::size_t>(format.channels));
    while (true) {
        auto frames = (*decoder)->read(block.data(), 4096);
        EXPECT_TRUE(frames);
        // A zero frame count ends the file; a failed read is reported and also stops the loop.
        if (!frames || *frames == 0) break;
        reducer.process(block.data(), *frames * static_cast<std::size_t>(format.channels));
    }
    return reducer.finish();
}

// Long enough for segments on a machine of several cores; the columns equal those of one pass, whatever
// the count (odd counts put column boundaries inside stereo frames).
TEST(WaveformAnalyzerTest, AnMp3ReadInSegmentsGivesTheColumnsOfOnePass) {
    struct Case {
        const char* name;
        int channels;
        const char* codecOptions;
    };
    TemporaryFolder folder;
    for (const Case& test :
         {Case{"stereo160k", 2, "-b:a 160k"}, Case{"mono32k", 1, "-b:a 32k -write_xing 0"}}) {
        const std::string path = folder.file(std::string(test.name) + ".mp3");
        // A 220 Hz tone whose level steps once a second and that is silent in the last second of
        // every seven, so the columns differ and segment joins show.
        makeAudioFile(path, "0.7*sin(2*PI*220*t)*abs(sin(0.37*floor(t)))*lt(mod(t,7),6)", 40.0, 16000,
                      test.channels, test.codecOptions);
        // 777 values of a stereo file take an odd number of samples each, about 1647, so column
        // boundaries fall inside frames. A count of 2 makes each column very wide.
        for (int count : {1000, 777, 2}) {
            const Outcome outcome = analyzeFile(path, count);
            ASSERT_TRUE(outcome.samples) << test.name << " " << count;
            EXPECT_EQ(*outcome.samples, valuesOfOnePass(path, count)) << test.name << " " << count;
        }
    }
}

TEST(WaveformAnalyzerTest, ASecondRequestIsRefused) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("tone.wav"), squareWave(0.5), 0.5);
    auto analyzer = WaveformAnalyzer::create(URL::fileURLWithPath(folder.file("tone.wav")));
    ASSERT_TRUE(analyzer);
    EXPECT_TRUE(analyze(analyzer, 10).samples);
    ConsoleCapture console;
    // The same analyzer refuses a second request, with no array and one console line.
    EXPECT_FALSE(analyze(analyzer, 10).samples);
    EXPECT_EQ(console.lines().size(), 1u);
}

TEST(WaveformAnalyzerTest, TheSpectrumBranchFindsA440HzTone) {
    TemporaryFolder folder;
    // At 44.1 kHz, the rate the spectrum assumes.
    makeAudioFile(folder.file("a440.wav"), "0.5*sin(2*PI*440*t)", 1.0, 44100);
    auto analyzer = WaveformAnalyzer::create(URL::fileURLWithPath(folder.file("a440.wav")));
    ASSERT_TRUE(analyzer);
    std::atomic<bool> done{false};
    std::vector<std::shared_ptr<TempiFFT>> spectrum;
    analyzer->samples(
        100, 220, QualityOfService::utility,
        [&](std::optional<std::vector<float>> samples, std::vector<std::shared_ptr<TempiFFT>> ffts) {
            EXPECT_TRUE(samples);
            spectrum = std::move(ffts);
            done = true;
        });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 20));
    // One second at 44100 Hz holds 10 whole blocks of 4096 samples, and the test expects one
    // transform for each.
    ASSERT_EQ(spectrum.size(), 44100u / 4096u);
    for (const auto& fft : spectrum) {
        const auto& bands = *fft->bandMagnitudes(); // about 100 Hz each
        const auto loudest = std::max_element(bands.begin(), bands.end()) - bands.begin();
        // With 220 as the second argument the bands are expected to be about 100 Hz wide, so 440
        // Hz falls in band 4 (400 to 500 Hz), centred near 450 Hz.
        EXPECT_EQ(loudest, 4);
        EXPECT_NEAR((*fft->bandFrequencies())[static_cast<std::size_t>(loudest)], 450, 10);
    }
}

} // namespace
