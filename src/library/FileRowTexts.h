#pragma once

#include "shared/File.h"

#include <optional>
#include <string>

// What a row of the home list says about its file. Nothing here blocks a row or opens the file: the
// duration is given (RecordingDurations measures it), and one that is not known reads as no time, a
// missing date as "", a missing size as "0.0".
struct FileRowTexts {
    std::string title;    // the name without extension
    std::string duration; // durationText of the measured length
    std::string date;     // creationDateText
    std::string size;     // fileSizeText
    // date, "  |  ", duration, " |  ", size
    std::string detail() const;
    // name, ", ", duration, ", ", date, ", ", size: what a screen reader says for the row
    std::string accessibilityLabel() const;
};

FileRowTexts fileRowTexts(const File& file, std::optional<double> seconds);
