#include "waveform/WaveformPosition.h"

#include <cmath>

namespace Waveform {

double Position::value() const {
    static constexpr double fixedValues[] = {0, 0.5, 1};
    switch (case_) {
    case Case::custom:
        if (!(payload_ > 0)) return 0; // negative or not-a-number
        return payload_ > 1 ? 1 : payload_;
    case Case::top:
        return fixedValues[0];
    case Case::middle:
        return fixedValues[1];
    case Case::bottom:
        return fixedValues[2];
    }
    return 0;
}

bool Position::operator==(const Position& other) const {
    if (case_ != other.case_) return false;
    return case_ != Case::custom || payload_ == other.payload_;
}

} // namespace Waveform
