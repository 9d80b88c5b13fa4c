/*
 * Tests the strings-file parser on comments, escapes and a malformed entry, and checks that
 * NSLocalizedString falls back to the key itself.
 */
#include "platform/foundation/NSBundle.h"

#include <gtest/gtest.h>

namespace {

TEST(NSBundleTest, ParsesStringsFilesWithCommentsAndEscapes) {
    const auto strings = parseStringsFile(R"(/* a comment */
"Dropbox" = "Dropbox";
// another
"quote" = "say \"hi\"\nthen go";
"broken" = ;
"after" = "never read";)");
    EXPECT_EQ(strings.at("Dropbox"), "Dropbox");
    EXPECT_EQ(strings.at("quote"), "say \"hi\"\nthen go");
    // An entry with no quoted value is not stored.
    EXPECT_FALSE(strings.contains("broken"));
}

TEST(NSBundleTest, UnknownKeyFallsBackToTheKey) {
    EXPECT_EQ(NSLocalizedString("No such key anywhere"), "No such key anywhere");
    EXPECT_EQ(NSBundle::mainBundle().bundleIdentifier(), "com.quorvane.recorder");
}

} // namespace
