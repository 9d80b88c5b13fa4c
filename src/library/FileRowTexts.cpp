#include "library/FileRowTexts.h"

#include "shared/FileTexts.h"

#include <cmath>

std::string FileRowTexts::detail() const {
    return date + "  |  " + duration + " |  " + size;
}

std::string FileRowTexts::accessibilityLabel() const {
    return title + ", " + duration + ", " + date + ", " + size;
}

FileRowTexts fileRowTexts(const File& file, std::optional<double> seconds) {
    return FileRowTexts{
        stringByDeletingPathExtension(file.nameWithExtension()),
        durationText(seconds ? *seconds : NAN),
        creationDateText(file.url).value_or(""),
        fileSizeText(file.url).value_or("0.0"),
    };
}
