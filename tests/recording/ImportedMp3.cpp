/*
 * Makes MP3 fixtures with external tools. A WAV of the given signal is written, encoded with the
 * lame command line, and then removed. The VBRI and plain-Xing variants rewrite lame's output with
 * the fixture script, remove the lame file, and return the path they were given.
 */
#include "recording/ImportedMp3.h"

#include "support/AudioFixtures.h"

#include <filesystem>

std::string makeImportedMp3(const std::string& path, int sampleRate, int channels,
                            const std::string& lameOptions, const std::string& signal, double seconds) {
    const std::string wav = path + ".wav";
    makeAudioFile(wav, signal, seconds, sampleRate, channels);
    // The paths are wrapped in single quotes, so spaces in them reach lame as one argument.
    commandOutput("lame --quiet " + lameOptions + " '" + wav + "' '" + path + "'");
    std::filesystem::remove(wav);
    return path;
}

namespace {
// lame's file remade by the fixture script's command.
std::string makeRemadeMp3(const std::string& command, const std::string& path, int sampleRate, int channels,
                          const std::string& lameOptions, double seconds) {
    // The lame-made intermediate sits next to the target under its own suffix and always uses a
    // 330 Hz signal.
    const std::string lameMade = makeImportedMp3(path + ".lame.mp3", sampleRate, channels, lameOptions,
                                                 "0.3*sin(2*PI*330*t)", seconds);
    // The script is given the command word, the lame file and the destination, in that order.
    commandOutput(std::string("/usr/bin/python3 '") + QUORVANE_MP3_FIXTURE + "' " + command + " '" +
                  lameMade + "' '" + path + "'");
    std::filesystem::remove(lameMade);
    return path;
}
} // namespace

std::string makeImportedVbriMp3(const std::string& path, int sampleRate, int channels,
                                const std::string& lameOptions, double seconds) {
    return makeRemadeMp3("vbri", path, sampleRate, channels, lameOptions, seconds);
}

std::string makeImportedPlainXingMp3(const std::string& path, int sampleRate, int channels,
                                     const std::string& lameOptions, double seconds) {
    return makeRemadeMp3("plain-xing", path, sampleRate, channels, lameOptions, seconds);
}
