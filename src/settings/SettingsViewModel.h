#pragma once

#include <array>
#include <functional>

// Maps the settings screen's bit-rate and quality segments to the stored values.
class SettingsViewModel {
  public:
    static constexpr std::array<int, 5> bitRates = {128, 160, 192, 224, 256};
    static constexpr std::array<int, 3> qualities = {2, 5, 7};

    // The segment of the stored value; 0 for a value outside the table (absent included).
    int bitRateIndex() const;
    int qualityIndex() const;
    // Store the segment's value; an index outside the table stores nothing.
    void setBitRateIndex(int index);
    void setQualityIndex(int index);

    std::function<void()> onSettingsChanged;
};
