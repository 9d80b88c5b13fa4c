#include "support/AudioFixtures.h"

#include <cstdio>
#include <cstdlib>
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

std::string squareWave(double amplitude, double frequency) {
    std::ostringstream expression;
    expression << amplitude << "*sgn(sin(2*PI*" << frequency << "*t+0.1))";
    return expression.str();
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
