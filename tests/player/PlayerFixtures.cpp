#include "player/PlayerFixtures.h"

#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <memory>

std::string playerFixture(const std::string& name) {
    static const auto folder = [] {
        auto made = std::make_unique<TemporaryFolder>();
        makeAudioFile(made->file("tone.wav"), "0.5*sin(2*PI*440*t)", 4.0);
        makeAudioFile(made->file("long.wav"), "0.5*sin(2*PI*440*t)", 30.0);
        writeTextFile(made->file("notes.mp3"), "not sound at all");
        return made;
    }();
    return folder->file(name);
}
