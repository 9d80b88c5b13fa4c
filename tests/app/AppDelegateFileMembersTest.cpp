#include "app/AppDelegateTestSupport.h"

#include "shared/UIColorExtensions.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace {

void writeFileOfBytes(const std::string& path, std::size_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// Sets the file's modification time, whole seconds since 1970, and gives it as a Date.
Date modifiedAt(const std::string& path, std::chrono::seconds sinceEpoch) {
    const Date date{sinceEpoch};
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(date));
    return date;
}

std::optional<std::chrono::seconds> toSeconds(const std::optional<Date>& date) {
    if (!date) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch());
}

// Megabytes with a fraction, and the modification date kept in FileDate; a path that does not read gives
// 0 and leaves FileDate as the last readable path set it.
TEST_F(AppDelegateTest, GetFileSizeGivesMegabytesAndLeavesTheDateInFileDate) {
    TemporaryFolder folder;
    const std::string big = folder.path() + "/big.mp3";
    const std::string empty = folder.path() + "/empty.mp3";
    writeFileOfBytes(big, 1'572'864);
    writeFileOfBytes(empty, 0);
    const Date bigDate = modifiedAt(big, std::chrono::seconds(1'700'000'000));
    const Date emptyDate = modifiedAt(empty, std::chrono::seconds(1'600'000'000));
    EXPECT_FALSE(delegate->FileDate);

    struct Case {
        std::string path;
        double megabytes;
        Date fileDate;
    };
    const Case cases[] = {
        {big, 1.5, bigDate},
        {folder.path() + "/missing.mp3", 0, bigDate},
        {empty, 0, emptyDate},
        {"", 0, emptyDate},
    };
    for (const auto& [path, megabytes, fileDate] : cases) {
        EXPECT_DOUBLE_EQ(delegate->getFileSize(path), megabytes) << path;
        EXPECT_EQ(toSeconds(delegate->FileDate), toSeconds(fileDate)) << path;
    }
}

TEST_F(AppDelegateTest, TheDetailLabelStyleIsItsOwn) {
    auto label = std::make_shared<UILabel>();
    label->backgroundColor = UIColor::whiteColor();
    AppDelegate::formatDetailFileName(*label);
    EXPECT_EQ(label->backgroundColor, UIColor::clearColor());
    EXPECT_EQ(label->font, UIFont::fontWithName("Helvetica", 12));
    EXPECT_EQ(label->textColor, initWithHex("626262"));
}

} // namespace
