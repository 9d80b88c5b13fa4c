#include "recording/Mp3FileLayout.h"
#include "platform/foundation/FileDescriptor.h"
#include "recording/ContinuationBytes.h"
#include "recording/ImportedMp3.h"
#include "recording/Mp3EncoderSettings.h"
#include "recording/Mp3Probe.h"
#include "recording/Mp3RecordingFile.h"
#include "support/AudioFixtures.h"

#include "support/DataFolderTest.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

class Mp3FileLayoutTest : public DataFolderTest {
  protected:
    std::string imported(const std::string& name, const std::string& lameOptions, int sampleRate = 44100,
                         int channels = 1) {
        return makeImportedMp3(documents() + "/" + name, sampleRate, channels, lameOptions);
    }
    static void appendBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::app | std::ios::binary) << bytes;
    }
};

// Four bytes of seven bits each, as ID3v2 sizes are written.
std::string syncsafe(std::size_t size) {
    std::string bytes;
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes += static_cast<char>((size >> shift) & 0x7F);
    return bytes;
}

// An ID3v2 tag with one title frame: version 3 or 4, with or without the footer ("3DI") of version 4.
std::string id3v2Tag(int version, bool footer) {
    const std::string title = std::string("\x03", 1) + "Sketch";
    std::string frame = "TIT2";
    frame +=
        version == 4 ? syncsafe(title.size()) : std::string("\0\0\0", 3) + static_cast<char>(title.size());
    frame += std::string("\0\0", 2) + title;
    const char flags = footer ? 0x10 : 0;
    const std::string after =
        std::string(1, static_cast<char>(version)) + '\0' + flags + syncsafe(frame.size());
    return "ID3" + after + frame + (footer ? "3DI" + after : "");
}

std::string id3v1Tag() {
    std::string tag = "TAG" + std::string("Sketch") + std::string(30 - 6, '\0');
    tag.resize(128, '\0');
    return tag;
}

// An extended block as taggers write it before an ID3v1 tag, field by field: title, artist and album of 60
// bytes, speed, genre of 30, start and end times.
std::string id3v1ExtendedBlock() {
    const auto field = [](std::string text, std::size_t length) {
        text.resize(length, '\0');
        return text;
    };
    return "TAG+" + field("A longer title than ID3v1 holds", 60) + field("Caller", 60) + field("", 60) +
           field("", 1) + field("Speech", 30) + "000:00" + "000:03";
}

// Continue Rec on a file that ends in tags, with and without an Info header: the layout keeps the tags
// whole, apart from the audio the new stream follows; after the continuation they stand last, FFmpeg's
// reader finds the same tags, and mp3val and mp3check find the stream unbroken. An ID3v1 tag is the last 128
// bytes beginning "TAG" whatever its title holds, and a "TAG+" block only the 227 bytes before one.
TEST_F(Mp3FileLayoutTest, TagsAtTheEndStayLastThroughAContinuation) {
    const struct {
        std::string name;
        std::string tags;        // appended to the encoder's file
        std::string lameOptions; // else tags of the encoder's own
        std::string title;       // what lame wrote
    } cases[] = {
        {"an ID3v1 tag", id3v1Tag(), "", ""},
        {"an ID3v2.4 tag with its footer", id3v2Tag(4, true), "", ""},
        {"an ID3v2.3 tag, which has no footer", id3v2Tag(3, false), "", ""},
        {"an ID3v2.4 tag without footer", id3v2Tag(4, false), "", ""},
        {"a TAG+ block before an ID3v1 tag", id3v1ExtendedBlock() + id3v1Tag(), "", ""},
        {"an ID3v2.4 tag with its footer before an ID3v1 tag", id3v2Tag(4, true) + id3v1Tag(), "", ""},
        {"an ID3v2.3 tag before a TAG+ block and an ID3v1 tag",
         id3v2Tag(3, false) + id3v1ExtendedBlock() + id3v1Tag(), "", ""},
        {"lame's ID3v1 tag titled \"1 555 0100\"", "", "--id3v1-only --tt '1 555 0100' --ta Caller",
         "1 555 0100"},
        {"lame's ID3v1 tag titled \"+1 555 0100\"", "", "--id3v1-only --tt '+1 555 0100' --ta Caller",
         "+1 555 0100"},
        {"lame's ID3v1 tag titled \"TAG+x\"", "", "--id3v1-only --tt 'TAG+x' --ta Caller", "TAG+x"},
        {"lame's ID3v1 tag titled \"+\"", "", "--id3v1-only --tt '+' --ta Caller", "+"},
    };
    const struct {
        std::string name;
        std::string lameOptions;
        bool info;
    } headers[] = {{"with an Info header", "-b 64", true}, {"without an Info header", "-t -b 64", false}};
    // One signal for every file, encoded by lame for each.
    const std::string wav = documents() + "/talk.wav";
    makeAudioFile(wav, "0.3*sin(2*PI*330*t)", 3, 44100, 1);
    const auto encode = [&wav](const std::string& path, const std::string& lameOptions) {
        commandOutput("lame --quiet " + lameOptions + " '" + wav + "' '" + path + "'");
    };
    std::vector<std::pair<std::string, std::string>> rows; // each case's name and title
    std::vector<std::string> judged;                       // each file before, then after its continuation
    int number = 0;
    for (const auto& header : headers) {
        const std::string plain = documents() + "/plain" + std::to_string(number) + ".mp3";
        encode(plain, header.lameOptions);
        for (const auto& item : cases) {
            rows.emplace_back(item.name + ", " + header.name, item.title);
            SCOPED_TRACE(rows.back().first);
            const std::string path = documents() + "/tagged" + std::to_string(++number) + ".mp3";
            if (item.lameOptions.empty()) {
                std::filesystem::copy_file(plain, path);
                appendBytes(path, item.tags);
            } else {
                encode(path, header.lameOptions + " " + item.lameOptions);
            }
            const std::string before = path + ".before.mp3";
            std::filesystem::copy_file(path, before);
            judged.insert(judged.end(), {before, path});
            const auto bytes = fileBytes(path);
            const std::size_t tagLength = item.lameOptions.empty() ? item.tags.size() : 128;
            const std::string tags(bytes.end() - static_cast<std::ptrdiff_t>(tagLength), bytes.end());
            auto layout = Mp3FileLayout::read(path);
            ASSERT_TRUE(layout) << layout.error().localizedDescription;
            EXPECT_EQ(layout->audioEnd, bytes.size() - tagLength);
            EXPECT_EQ(std::string(layout->trailingTags.begin(), layout->trailingTags.end()), tags);
            EXPECT_EQ(layout->infoTag.has_value(), header.info);
            if (layout->infoTag) {
                EXPECT_EQ(layout->infoTag->statedFrames(), layout->wholeFrames - 1);
            }

            auto continuation = continueAsTheScreenDoes(path);
            ASSERT_TRUE(continuation.file);
            const Data added = continuationBytes(*continuation.file, 0.5);
            ASSERT_TRUE(continuation.file->append(added));
            ASSERT_TRUE(continuation.file->finish());
            continuation.file.reset();

            const auto after = fileBytes(path);
            ASSERT_EQ(after.size(), bytes.size() + added.size());
            EXPECT_EQ(std::string(after.end() - static_cast<std::ptrdiff_t>(tagLength), after.end()), tags)
                << "the tags stand last";
            // The checkers know an ID3v1 tag, no other tag at the end: they judge the frames with it alone.
            const std::string frames = path + ".frames.mp3";
            std::ofstream(frames, std::ios::binary)
                .write(reinterpret_cast<const char*>(after.data()),
                       static_cast<std::streamsize>(after.size() - tagLength));
            if (tags.size() >= 128 && tags.compare(tags.size() - 128, 3, "TAG") == 0)
                appendBytes(frames, tags.substr(tags.size() - 128));
            EXPECT_EQ(mp3ValidatorComplaints(frames), "");
        }
    }
    const auto tagsRead = formatTagsOf(judged);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(rows[row].first);
        EXPECT_EQ(tagsRead[2 * row + 1], tagsRead[2 * row]) << "the tags read after as before";
        if (!rows[row].second.empty()) {
            EXPECT_NE(tagsRead[2 * row + 1].find("title           : " + rows[row].second + "\n"),
                      std::string::npos)
                << tagsRead[2 * row + 1];
        }
    }
}

// What follows the frames of a file with an Info header is refused, and the reason tells junk at the end
// from audio that breaks off and goes on.
TEST_F(Mp3FileLayoutTest, SomethingElseAfterOrAmongTheFramesIsRefusedWithItsReason) {
    const struct {
        std::string name;
        std::function<void(const std::string& path)> spoil;
        std::string reason;
    } cases[] = {
        {"bytes that are no tag after the frames",
         [](const std::string& path) { appendBytes(path, std::string(700, 'U')); },
         "its audio is followed by data that is not MP3 audio"},
        {"bytes that are no frame among the frames",
         [](const std::string& path) {
             auto bytes = fileBytes(path);
             bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), 300, 'U');
             std::ofstream(path, std::ios::binary)
                 .write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
         },
         "its audio breaks off inside"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = imported("spoilt.mp3", "-b 64");
        item.spoil(path);
        auto layout = Mp3FileLayout::read(path);
        ASSERT_FALSE(layout);
        EXPECT_NE(layout.error().localizedDescription.find(item.reason), std::string::npos)
            << layout.error().localizedDescription;
    }
}

// LAME and FFmpeg put the Info header right after the side information of a frame that carries a
// checksum, without reckoning the checksum's two bytes; the header is found there, and a continuation
// keeps the checksums.
TEST_F(Mp3FileLayoutTest, TheInfoHeaderOfAStreamWithChecksumsIsFoundWhereEncodersPutIt) {
    const struct {
        std::string name;
        std::string lameOptions;
        int sampleRate, channels;
        bool checksums;
    } cases[] = {
        {"44.1 kHz, one channel, CRC", "-p -b 64", 44100, 1, true},
        {"48 kHz, two channels, CRC", "-p -b 128 -m j", 48000, 2, true},
        {"22.05 kHz, one channel, VBR with CRC", "-p -V 6", 22050, 1, true},
        {"44.1 kHz, one channel, no CRC", "-b 64", 44100, 1, false},
    };
    int number = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = imported("crc" + std::to_string(++number) + ".mp3", item.lameOptions,
                                          item.sampleRate, item.channels);
        auto layout = Mp3FileLayout::read(path);
        ASSERT_TRUE(layout) << layout.error().localizedDescription;
        EXPECT_EQ(layout->firstFrame.hasChecksum, item.checksums);
        ASSERT_TRUE(layout->infoTag);
        EXPECT_EQ(layout->infoTag->statedFrames(), layout->wholeFrames - 1);
        EXPECT_EQ(Mp3EncoderSettings{}.continuing(layout->firstAudioFrame).errorProtection, item.checksums);
    }
}

// A VBR file is measured over its frames of sound: their average, not the first one's rate.
TEST_F(Mp3FileLayoutTest, AVbrFileIsMeasuredByItsAverageBitRate) {
    // A quiet second first: LAME's first frames of sound are its lowest rate.
    const std::string signal = "if(lt(t,1),0,0.3*sin(2*PI*330*t))";
    const std::string vbr = makeImportedMp3(documents() + "/vbr.mp3", 22050, 1, "-V 6", signal, 4);
    auto layout = Mp3FileLayout::read(vbr);
    ASSERT_TRUE(layout) << layout.error().localizedDescription;
    ASSERT_TRUE(layout->averageBitRate);
    const double seconds = static_cast<double>(layout->wholeFrames - 1) * 576 / 22050;
    const double audioBytes =
        static_cast<double>(layout->audioEnd - layout->streamStart - layout->firstFrame.frameLength);
    EXPECT_NEAR(*layout->averageBitRate, audioBytes * 8 / seconds / 1000, 0.01);
    EXPECT_GT(*layout->averageBitRate, layout->firstAudioFrame.bitRate);

    const std::string cbr = makeImportedMp3(documents() + "/cbr.mp3", 22050, 1, "-b 48", signal, 4);
    layout = Mp3FileLayout::read(cbr);
    ASSERT_TRUE(layout) << layout.error().localizedDescription;
    EXPECT_FALSE(layout->averageBitRate);
}

// A file that does not begin with MP3 audio a further stream can follow is refused with what it is.
TEST_F(Mp3FileLayoutTest, AFileThatIsNoMp3AudioIsRefusedSayingWhatItIs) {
    const struct {
        std::string name;
        std::function<void(const std::string& path)> make;
        std::string reason;
    } cases[] = {
        {"free-format MP3",
         [](const std::string& path) { makeImportedMp3(path, 44100, 2, "--freeformat -b 200"); },
         "it is free-format MP3, which cannot be continued"},
        {"MPEG layer II",
         [](const std::string& path) {
             makeAudioFile(path, "0.3*sin(2*PI*330*t)", 1, 44100, 1, "-c:a mp2 -f mp2");
         },
         "it is MPEG layer II audio, not MP3"},
        {"a WAVE file",
         [](const std::string& path) { makeAudioFile(path, "0.3*sin(2*PI*330*t)", 1, 44100, 1, "-f wav"); },
         "it is a WAVE file, not MP3"},
        {"text", [](const std::string& path) { std::ofstream(path) << "notes, not sound"; },
         "it does not begin with MP3 audio"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = documents() + "/other.mp3";
        item.make(path);
        auto layout = Mp3FileLayout::read(path);
        ASSERT_FALSE(layout);
        EXPECT_EQ(layout.error().localizedDescription, "\"other.mp3\" cannot be continued: " + item.reason);
        std::filesystem::remove(path);
    }
}

// Some taggers put a further ID3v2 tag in front of the one there was: the audio begins after both.
TEST_F(Mp3FileLayoutTest, TwoId3v2TagsAtTheStartAreSteppedOver) {
    const std::string path = imported("tagged twice.mp3", "-b 64");
    const auto audio = fileBytes(path);
    const std::string tags = id3v2Tag(3, false) + id3v2Tag(4, true);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << tags << std::string(reinterpret_cast<const char*>(audio.data()), audio.size());
    auto layout = Mp3FileLayout::read(path);
    ASSERT_TRUE(layout) << layout.error().localizedDescription;
    EXPECT_EQ(layout->streamStart, tags.size());
    EXPECT_TRUE(layout->infoTag);
    EXPECT_EQ(layout->audioEnd, tags.size() + audio.size());
}

// The header is trusted only where it tells the truth, and then gives the walk's layout; a header that lies
// in any way leaves the file to the walk.
TEST_F(Mp3FileLayoutTest, AHeaderIsTrustedOnlyWhereItTellsTheTruth) {
    const auto writeAt = [](const std::string& path, std::uint64_t offset,
                            const std::vector<std::uint8_t>& bytes) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // The header restated with other counts, its own checksum right.
    const auto restate = [&](const std::string& path, std::int64_t frames, std::int64_t bytes) {
        const auto layout = Mp3FileLayout::readByWalking(path);
        ASSERT_TRUE(layout && layout->infoTag);
        const auto counts = layout->infoTag->lameCounts();
        ASSERT_TRUE(counts);
        writeAt(path, layout->streamStart,
                layout->infoTag->withTotals(static_cast<std::uint32_t>(counts->frames + frames),
                                            static_cast<std::uint32_t>(counts->bytes + bytes),
                                            counts->musicChecksum));
    };
    const auto continueOnce = [](const std::string& path) {
        auto file = Mp3RecordingFile::open(path);
        ASSERT_TRUE(file) << file.error().localizedDescription;
        ASSERT_TRUE((*file)->append(continuationBytes(**file)));
        ASSERT_TRUE((*file)->finish());
    };
    const struct {
        std::string name;
        std::function<void(const std::string&)> change;
        bool trusted;
    } cases[] = {
        {"as the encoder made it", [](const std::string&) {}, true},
        {"continued twice, a stream each time",
         [&](const std::string& path) {
             continueOnce(path);
             continueOnce(path);
         },
         true},
        {"an ID3v1 tag at the end", [&](const std::string& path) { appendBytes(path, id3v1Tag()); }, true},
        {"of varying bit rate, which only a walk averages",
         [&](const std::string& path) {
             std::filesystem::copy_file(imported("varying.mp3", "-V 6"), path,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         false},
        {"a frame too many", [&](const std::string& path) { restate(path, 1, 0); }, false},
        {"a frame too few", [&](const std::string& path) { restate(path, -1, 0); }, false},
        {"a byte too many", [&](const std::string& path) { restate(path, 0, 1); }, false},
        {"a byte too few", [&](const std::string& path) { restate(path, 0, -1); }, false},
        {"silent, as a killed continuation leaves it",
         [&](const std::string& path) {
             const auto layout = Mp3FileLayout::readByWalking(path);
             ASSERT_TRUE(layout && layout->infoTag);
             writeAt(path, layout->streamStart, layout->infoTag->silent());
         },
         false},
        {"bytes past the stated end",
         [&](const std::string& path) { appendBytes(path, std::string(300, 'x')); }, false},
        {"a frame past the stated end",
         [&](const std::string& path) {
             const auto bytes = fileBytes(path);
             appendBytes(path,
                         std::string(reinterpret_cast<const char*>(bytes.data()) + bytes.size() - 208, 208));
         },
         false},
        {"cut inside the last stated frame",
         [](const std::string& path) {
             std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);
         },
         false},
    };
    int number = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = imported("told" + std::to_string(++number) + ".mp3", "-b 64");
        item.change(path);
        auto stated = Mp3FileLayout::readFromHeader(path);
        const auto walked = Mp3FileLayout::readByWalking(path);
        const auto read = Mp3FileLayout::read(path);
        if (!walked) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().localizedDescription, walked.error().localizedDescription);
            EXPECT_FALSE(item.trusted);
            continue;
        }
        ASSERT_TRUE(stated) << stated.error().localizedDescription;
        EXPECT_EQ(stated->has_value(), item.trusted);
        ASSERT_TRUE(read) << read.error().localizedDescription;
        EXPECT_EQ(read->statedSeconds.has_value(), item.trusted);
        EXPECT_EQ(read->streamStart, walked->streamStart);
        EXPECT_EQ(read->audioEnd, walked->audioEnd);
        EXPECT_EQ(read->fileLength, walked->fileLength);
        EXPECT_EQ(read->wholeFrames, walked->wholeFrames);
        EXPECT_EQ(read->musicChecksum, walked->musicChecksum);
        EXPECT_EQ(read->averageBitRate, walked->averageBitRate);
        EXPECT_EQ(read->trailingTags, walked->trailingTags);
        EXPECT_EQ(read->cutOffFrame, walked->cutOffFrame);
        EXPECT_EQ(read->firstAudioFrame.frameLength, walked->firstAudioFrame.frameLength);
        ASSERT_EQ(read->infoTag.has_value(), walked->infoTag.has_value());
        if (!read->statedSeconds) continue;
        // The length stated is the decoder's, within a frame.
        const DecodedAudio decoded = decodeWithFFmpeg(path);
        EXPECT_NEAR(*read->statedSeconds, static_cast<double>(decoded.monoFrames.size()) / decoded.sampleRate,
                    1152.0 / 44100);
    }
}

// A layout read before is handed on only while the file is the one it was read of, with the same length,
// first frame and tail: anything else is read again.
TEST_F(Mp3FileLayoutTest, ALayoutReadBeforeDescribesOnlyTheFileAsItWas) {
    const auto flipByteAt = [](const std::string& path, std::uint64_t offset) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(static_cast<std::streamoff>(offset));
        const char byte = static_cast<char>(file.get() ^ 0x55);
        file.seekp(static_cast<std::streamoff>(offset));
        file.put(byte);
    };
    const struct {
        std::string name;
        std::function<void(const std::string&, const Mp3FileLayout&)> change;
        bool describes;
    } cases[] = {
        {"as it was", [](const std::string&, const Mp3FileLayout&) {}, true},
        {"a byte longer", [&](const std::string& path, const Mp3FileLayout&) { appendBytes(path, "x"); },
         false},
        {"its header changed",
         [&](const std::string& path, const Mp3FileLayout& layout) {
             flipByteAt(path, layout.streamStart + 40);
         },
         false},
        {"its tag changed",
         [&](const std::string& path, const Mp3FileLayout& layout) {
             flipByteAt(path, layout.fileLength - 50);
         },
         false},
        {"another file with the same bytes at its path",
         [](const std::string& path, const Mp3FileLayout&) {
             std::filesystem::copy_file(path, path + ".copy");
             std::filesystem::rename(path + ".copy", path);
         },
         false},
    };
    int number = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = imported("described" + std::to_string(++number) + ".mp3", "-b 64");
        appendBytes(path, id3v1Tag());
        const auto layout = Mp3FileLayout::read(path);
        ASSERT_TRUE(layout) << layout.error().localizedDescription;
        const FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        item.change(path, *layout);
        const auto described = layout->describes(path, opened.get());
        ASSERT_TRUE(described) << described.error().localizedDescription;
        EXPECT_EQ(*described, item.describes);
    }
}

} // namespace
