#include "support/AudioFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

void makeAudioFile(const std::string& path, const std::string& signal, double seconds, int sampleRate,
                   int channels, const std::string& codecOptions) {
    std::ostringstream command;
    command << "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"aevalsrc=exprs='" << signal
            << "':sample_rate=" << sampleRate << ":duration=" << seconds << "\" -ac " << channels << " "
            << codecOptions << " \"" << path << "\"";
    ASSERT_EQ(std::system(command.str().c_str()), 0) << command.str();
}

void flipMediaDataBytes(const std::string& path, std::size_t stride) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file) << path;
    // Top-level boxes: a 32-bit big-endian size that counts its 8-byte header, then a 4-letter type.
    for (std::streamoff box = 0;;) {
        unsigned char header[8] = {};
        file.seekg(box);
        ASSERT_TRUE(file.read(reinterpret_cast<char*>(header), sizeof header)) << "no mdat box in " << path;
        const std::streamoff size =
            (std::streamoff{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        ASSERT_GE(size, 8) << path;
        if (std::string(reinterpret_cast<char*>(header) + 4, 4) != "mdat") {
            box += size;
            continue;
        }
        for (std::streamoff at = box + 8 + static_cast<std::streamoff>(stride) / 2; at < box + size;
             at += static_cast<std::streamoff>(stride)) {
            char byte = 0;
            file.seekg(at);
            file.get(byte);
            file.seekp(at);
            file.put(static_cast<char>(~byte));
        }
        ASSERT_TRUE(file.flush()) << path;
        return;
    }
}

std::string squareWave(double amplitude, double frequency) {
    std::ostringstream expression;
    expression << amplitude << "*sgn(sin(2*PI*" << frequency << "*t+0.1))";
    return expression.str();
}

std::vector<ProbedPacket> probedPackets(const std::string& path) {
    std::istringstream lines(
        commandOutput("ffprobe -v error -select_streams a:0 -show_entries packet=pos,duration -of "
                      "csv=p=0 '" +
                      path + "'"));
    // "duration,position" a line; a packet with side data adds a field and a line of its own.
    std::vector<ProbedPacket> packets;
    for (std::string line; std::getline(lines, line);) {
        ProbedPacket packet{};
        char comma = 0;
        if (std::istringstream(line) >> packet.duration >> comma >> packet.position)
            packets.push_back(packet);
    }
    return packets;
}

std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (!pipe) return output;
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;)
        output.append(block, got);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}
