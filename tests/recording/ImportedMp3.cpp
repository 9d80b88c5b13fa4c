#include "recording/ImportedMp3.h"

#include "support/AudioFixtures.h"

#include <filesystem>

std::string makeImportedMp3(const std::string& path, int sampleRate, int channels,
                            const std::string& lameOptions, const std::string& signal, double seconds) {
    const std::string wav = path + ".wav";
    makeAudioFile(wav, signal, seconds, sampleRate, channels);
    commandOutput("lame --quiet " + lameOptions + " '" + wav + "' '" + path + "'");
    std::filesystem::remove(wav);
    return path;
}
