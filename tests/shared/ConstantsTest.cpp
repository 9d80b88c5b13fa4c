/*
 * Checks fixed values the shared code exposes: the two web page addresses, the small-screen flag,
 * and the expand-cell nib. The address test also compares object addresses, so it holds only if
 * each accessor returns a reference to one stored object. The nib test calls
 * registerSharedCellNibs first, because the nib is then looked up by name.
 */
#include "shared/Constants.h"
#include "platform/uikit/UINib.h"
#include "shared/ExpandCell.h"
#include "shared/SharedCellNibs.h"

#include <gtest/gtest.h>

namespace {

// The two web pages are fixed addresses: an https address on the maker's host with the page's path.
TEST(ConstantsTest, WebPagesAreValidConstantAddresses) {
    // Rows keep references, not copies, so the identity check below compares the accessors' own
    // objects.
    const struct {
        const URL& url;
        const char* path;
    } cases[] = {{Constants::privacyPolicyURL(), "/privacypolicy"},
                 {Constants::termsOfUseURL(), "/termsofuse"}};
    for (const auto& [url, path] : cases) {
        EXPECT_EQ(url.scheme(), "https") << path;
        EXPECT_FALSE(url.host().empty()) << path;
        EXPECT_EQ(url.path(), path);
        EXPECT_TRUE(url.query().empty()) << path;
        EXPECT_FALSE(url.isFileURL()) << path;
        // The same object every time: worked out once.
        EXPECT_EQ(&url, path == std::string("/privacypolicy") ? &Constants::privacyPolicyURL()
                                                              : &Constants::termsOfUseURL());
    }
    // Both pages must share one host, so changing only one of the addresses fails here.
    EXPECT_EQ(Constants::privacyPolicyURL().host(), Constants::termsOfUseURL().host());
}

TEST(ConstantsTest, SmallScreenFollowsTheShortestSide) {
    // The flag must agree exactly with a shortest side of 320; any other width reads as not small.
    EXPECT_EQ(Constants::isSmallScreen(), Constants::shortestScreenSide() == 320);
    EXPECT_GT(Constants::shortestScreenSide(), 0);
}

TEST(ConstantsTest, ExpandCellNibMakesAPlainRow) {
    registerSharedCellNibs();
    const auto objects = UINib::nibWithNibName("ExpandCell")->instantiateWithOwner(nullptr);
    // Exactly one top-level object is allowed, so an extra view in the nib fails before the cast
    // is tried.
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ExpandCell>(objects.front()));
}

} // namespace
