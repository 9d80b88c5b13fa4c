#include "support/AudioFixtures.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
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
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    std::array<char, 65536> buffer{};
    while (std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), read);
    const int status = pclose(pipe.release());
    EXPECT_EQ(status, 0) << command;
    return output;
}
