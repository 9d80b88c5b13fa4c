#include "settings/SettingsViewModel.h"

#include "shared/SettingsKeys.h"

#include "platform/foundation/NSUserDefaults.h"

#include <algorithm>

namespace {
template <std::size_t count> int indexOfStored(const std::array<int, count>& table, const char* key) {
    const auto stored = NSUserDefaults::standardUserDefaults().integerForKey(key);
    const auto found = std::find(table.begin(), table.end(), stored);
    return found == table.end() ? 0 : static_cast<int>(found - table.begin());
}

template <std::size_t count>
void storeIndex(const std::array<int, count>& table, int index, const char* key) {
    if (index < 0 || index >= static_cast<int>(count)) return;
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setInteger(table[static_cast<std::size_t>(index)], key);
    defaults.synchronize();
}
} // namespace

int SettingsViewModel::bitRateIndex() const {
    return indexOfStored(bitRates, SettingsKey::audioBitRate);
}
int SettingsViewModel::qualityIndex() const {
    return indexOfStored(qualities, SettingsKey::audioQuality);
}
void SettingsViewModel::setBitRateIndex(int index) {
    storeIndex(bitRates, index, SettingsKey::audioBitRate);
}
void SettingsViewModel::setQualityIndex(int index) {
    storeIndex(qualities, index, SettingsKey::audioQuality);
}
