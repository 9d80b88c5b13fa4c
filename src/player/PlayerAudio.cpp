#include "player/PlayerAudio.h"

#include "platform/audio/AudioSession.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "settings/AudioSettingsManager.h"

std::shared_ptr<AVAudioPlayer> openPlayerAtStoredSpeed(const File& file,
                                                       std::weak_ptr<AVAudioPlayerDelegate> delegate) {
    auto opened = AVAudioPlayer::initWithContentsOfURL(file.url);
    if (opened) {
        (*opened)->delegate = std::move(delegate);
        (*opened)->enableRate = true;
    } else {
        consoleLog(opened.error().localizedDescription); // it names the file
    }
    auto& session = AudioSession::sharedInstance();
    session.setCategory(AudioSessionCategory::playback);
    session.setActive(true);
    if (!opened) return nullptr;
    (*opened)->setRate(AudioSettingsManager::shared().playbackSpeed());
    return *opened;
}

void playAndStoreSpeed(AVAudioPlayer* player, float speed) {
    if (player) {
        player->enableRate = true;
        player->setRate(speed);
    }
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setFloat(speed, AudioSettingsManager::shared().playbackSpeedKey);
    defaults.synchronize();
}
