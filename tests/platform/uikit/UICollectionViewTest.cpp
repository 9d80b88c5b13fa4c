#include "platform/uikit/UICollectionView.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Pages (or tiles) numbered by item; the delegate writes down what the scrolling tells it.
class Pages : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
  public:
    int count = 4;
    CGSize size;
    std::vector<std::string> heard;

    int numberOfItemsInSection(UICollectionView&, int) override { return count; }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view,
                                                                 const IndexPath& path) override {
        return view.dequeueReusableCellWithReuseIdentifier("Page", path);
    }
    CGSize sizeForItemAtIndexPath(UICollectionView& view, UICollectionViewFlowLayout& layout,
                                  const IndexPath& path) override {
        return size.width > 0
                   ? size
                   : UICollectionViewDelegateFlowLayout::sizeForItemAtIndexPath(view, layout, path);
    }
    void scrollViewWillBeginDragging(UIScrollView&) override { heard.push_back("willBeginDragging"); }
    void scrollViewDidScroll(UIScrollView&) override { heard.push_back("didScroll"); }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        heard.push_back(decelerate ? "didEndDragging decelerating" : "didEndDragging");
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override { heard.push_back("didEndDecelerating"); }
};

std::shared_ptr<UICollectionView> collectionOver(const std::shared_ptr<Pages>& pages, CGRect frame,
                                                 UICollectionViewScrollDirection direction) {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->scrollDirection = direction;
    auto view = std::make_shared<UICollectionView>(frame, layout);
    view->registerClass<UICollectionViewCell>("Page");
    view->dataSource = pages;
    view->delegate = pages;
    return view;
}

TEST(UICollectionViewTest, PagingSwipesSettleOnAPageAndTellTheDelegate) {
    auto pages = std::make_shared<Pages>();
    pages->size = {390, 600};
    auto view =
        collectionOver(pages, CGRectMake(0, 0, 390, 600), UICollectionViewScrollDirection::horizontal);
    view->collectionViewLayout()->minimumLineSpacing = 0;
    view->pagingEnabled = true;
    EXPECT_EQ(view->numberOfPages(), 4);
    EXPECT_EQ(view->indexPathsForVisibleItems(), (std::vector<IndexPath>{{0, 0}}));

    view->swipeToPage(2);
    EXPECT_EQ(pages->heard, (std::vector<std::string>{"willBeginDragging", "didScroll",
                                                      "didEndDragging decelerating", "didEndDecelerating"}));
    EXPECT_EQ(view->currentPage(), 2);
    EXPECT_EQ(view->indexPathsForVisibleItems(), (std::vector<IndexPath>{{2, 0}}));
    const CGRect shown = view->visibleRect();
    EXPECT_EQ(view->indexPathForItemAtPoint({shown.midX(), shown.midY()}), (IndexPath{2, 0}));
    EXPECT_EQ(view->cellForItemAtIndexPath({2, 0})->frame(), CGRectMake(780, 0, 390, 600));

    view->swipeToPage(9);
    EXPECT_EQ(view->currentPage(), 3) << "no page beyond the last";
    view->scrollToItemAtIndexPath({1, 0}, UICollectionViewScrollPosition::centeredHorizontally, true);
    EXPECT_EQ(view->currentPage(), 1);
}

TEST(UICollectionViewTest, FlowLayoutFillsLinesAndShowsWhatMeetsTheBounds) {
    auto tiles = std::make_shared<Pages>();
    tiles->count = 10;
    tiles->size = {100, 100};
    auto view = collectionOver(tiles, CGRectMake(0, 0, 390, 250), UICollectionViewScrollDirection::vertical);
    // Three tiles of 100 with 10 between fit 390 across; the fourth starts the next line.
    EXPECT_EQ(view->frameForItemAtIndexPath({2, 0}), CGRectMake(220, 0, 100, 100));
    EXPECT_EQ(view->frameForItemAtIndexPath({3, 0}), CGRectMake(0, 110, 100, 100));
    EXPECT_EQ(view->frameForItemAtIndexPath({9, 0}), CGRectMake(0, 330, 100, 100));
    EXPECT_EQ(view->indexPathsForVisibleItems().size(), 9u) << "the fourth line lies below the bounds";
    EXPECT_EQ(view->numberOfPages(), 2);
    EXPECT_TRUE(view->frameForItemAtIndexPath({10, 0}).isEmpty());
}

} // namespace
