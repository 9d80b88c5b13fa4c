#include "platform/foundation/TransientFileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TransientFileNameTest, EveryRoadsNameIsRecognisedAndFreshEachTime) {
    for (const auto road : {TransientRoad::download, TransientRoad::driveMedia, TransientRoad::boxDownload,
                            TransientRoad::box, TransientRoad::olderSugarSync}) {
        const std::string name = transientFileName(road);
        EXPECT_TRUE(isTransientFileName(name)) << name;
        EXPECT_NE(name, transientFileName(road));
    }
}

// A user's file that shares a prefix, or a name near the shape, is never taken for one the application left.
TEST(TransientFileNameTest, OnlyTheExactShapeIsRecognised) {
    const struct {
        const char* name;
        bool recognised;
    } cases[] = {
        {".download-0F1E2D3C-4B5A-4978-8877-665544332211", true},
        {".drive-media-0F1E2D3C-4B5A-4978-B877-665544332211", true},
        {".box-download-0F1E2D3C-4B5A-4978-9877-665544332211", true},
        {".box-0F1E2D3C-4B5A-4978-A877-665544332211", true},
        {".sugarsync-download-0F1E2D3C-4B5A-4978-8877-665544332211", true},
        {".download-list", false},
        {".box-notes", false},
        {".drive-media-todo.txt", false},
        {".download-0A1B", false},
        {".webdav-download-x1Y2z3", false},
        {".download-0f1e2d3c-4b5a-4978-8877-665544332211", false},
        {".download-0F1E2D3C-4B5A-3978-8877-665544332211", false},
        {".download-0F1E2D3C-4B5A-4978-C877-665544332211", false},
        {".download-0F1E2D3C-4B5A-4978-8877-66554433221", false},
        {".download-0F1E2D3C-4B5A-4978-8877-665544332211.mp3", false},
        {".download-0F1E2D3C-4B5A-4978-8877-665544332211.Ab12Cd", false},
        {".download-0F1E2D3C+4B5A-4978-8877-665544332211", false},
        {"download-0F1E2D3C-4B5A-4978-8877-665544332211", false},
        {"x.download-0F1E2D3C-4B5A-4978-8877-665544332211", false},
        {".recording-0123456789abcdef.mp3", false},
        {".box-download-", false},
        {"", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(isTransientFileName(test.name), test.recognised) << test.name;
}

} // namespace
