// List and page views through the real event dispatcher: entry layout and clamping, dragging
// (also from an entry's button, whose press is then cancelled), page turns and spring-back, and
// entries wholly outside the view left out of the frame.
#include "UiTestSupport.h"
#include "engine/render/Renderer.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"

using engine::ListView;
using engine::PageView;
using engine::Size;
using engine::TouchPhase;
using engine::Vec2;
using engine::Widget;

namespace {

// A touchable entry that counts how often it is drawn.
class CountingWidget : public Widget {
public:
    static CountingWidget* create(const Size& size) {
        CountingWidget* w = finishCreate(new CountingWidget());
        w->setContentSize(size);
        w->setTouchEnabled(true);
        return w;
    }
    void draw(engine::Renderer*, const engine::AffineTransform&, uint32_t) override { ++draws; }
    int draws = 0;
};

// A 200 x 100 list at the origin holding three 200 x 60 items, 10 apart (200 high in all).
ListView* threeItemList(engine::Scene* scene, std::vector<CountingWidget*>& items) {
    ListView* list = ListView::create();
    list->setAnchorPoint(Vec2(0, 0));
    list->setContentSize(Size(200, 100));
    list->setItemsMargin(10);
    scene->addChild(list);
    for (int i = 0; i < 3; ++i) {
        items.push_back(CountingWidget::create(Size(200, 60)));
        list->pushBackCustomItem(items.back());
    }
    return list;
}

// A 300 x 200 page view at the origin with three pages.
PageView* threePageView(engine::Scene* scene) {
    PageView* view = PageView::create();
    view->setAnchorPoint(Vec2(0, 0));
    view->setContentSize(Size(300, 200));
    scene->addChild(view);
    for (int i = 0; i < 3; ++i) view->addPage(CountingWidget::create(Size(10, 10)));
    return view;
}

}  // namespace

class ScrollViewTest : public UiTest {
protected:
    static void drag(float fromX, float fromY, float toX, float toY) {
        touch(TouchPhase::BEGAN, fromX, fromY);
        touch(TouchPhase::MOVED, toX, toY);
        touch(TouchPhase::ENDED, toX, toY);
    }
};

TEST_F(ScrollViewTest, ListStacksItemsFromTheTopAndClampsItsOffset) {
    std::vector<CountingWidget*> items;
    ListView* list = threeItemList(scene, items);
    EXPECT_FLOAT_EQ(items[0]->getBoundingBox().getMaxY(), 100);
    EXPECT_FLOAT_EQ(items[1]->getBoundingBox().getMaxY(), 30);
    EXPECT_FLOAT_EQ(list->getMaxScrollOffset(), 100);
    list->setScrollOffset(500);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 100);
    EXPECT_FLOAT_EQ(items[2]->getBoundingBox().getMinY(), 0);
    list->setScrollOffset(-5);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);

    // A widget that already has a parent, or none at all, is refused; bad indexes do nothing.
    list->pushBackCustomItem(items[0]);
    list->insertCustomItem(nullptr, 0);
    list->removeItem(7);
    list->removeItem(-1);
    EXPECT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(list->getIndex(items[2]), 2);
    list->removeItem(0);
    EXPECT_EQ(items[1]->getParent(), list);
    EXPECT_EQ(items[0]->getParent(), nullptr);
    EXPECT_EQ(list->getItem(0), items[1]);
    list->jumpToBottom();
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);
}

TEST_F(ScrollViewTest, DraggingFromAnItemScrollsTheListAndCancelsThePress) {
    std::vector<CountingWidget*> items;
    ListView* list = threeItemList(scene, items);
    EventLog log;
    log.attach(items[0]);
    // A move within the threshold is still a press.
    tap(50, 70);
    EXPECT_EQ(log.events, "BEK");
    log.events.clear();
    touch(TouchPhase::BEGAN, 50, 45);
    touch(TouchPhase::MOVED, 50, 50);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);
    touch(TouchPhase::MOVED, 50, 95);  // 50 up: the list follows the finger, which stays on the item
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 50);
    EXPECT_FALSE(items[0]->isHighlighted());
    touch(TouchPhase::ENDED, 50, 95);
    EXPECT_EQ(log.events, "BMMC");
    // A drag on the list's own background scrolls it too, clamped at the bottom.
    drag(100, 5, 100, 500);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 100);
}

TEST_F(ScrollViewTest, PagesTurnPastASixthOfTheWidthElseSpringBack) {
    PageView* view = threePageView(scene);
    int turns = 0;
    view->addEventListener([&](engine::Ref* sender, PageView::EventType) {
        EXPECT_EQ(sender, view);
        ++turns;
    });
    EXPECT_EQ(view->getPages()[1]->getContentSize().width, 300);  // pages take the view's size
    EXPECT_FLOAT_EQ(view->getPages()[1]->getPositionX(), 300);

    drag(200, 100, 100, 100);  // 100 left of 300: turns
    EXPECT_TRUE(view->isScrolling());
    run(PageView::kTurnTime + 0.05f);
    EXPECT_FALSE(view->isScrolling());
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_FLOAT_EQ(view->getPages()[1]->getPositionX(), 0);
    EXPECT_EQ(turns, 1);

    drag(200, 100, 170, 100);  // 30 left: springs back, also reported
    run(PageView::kTurnTime + 0.05f);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_FLOAT_EQ(view->getPages()[1]->getPositionX(), 0);
    EXPECT_EQ(turns, 2);

    view->setCurrentPageIndex(0);
    drag(100, 100, 250, 100);  // right of the first page: stays on it
    run(PageView::kTurnTime + 0.05f);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_FLOAT_EQ(view->getPages()[0]->getPositionX(), 0);

    // Removing the current last page moves to the one before; a parented page is refused.
    view->setCurrentPageIndex(2);
    view->removePageAtIndex(2);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    view->addPage(view->getPages()[0]);
    view->insertPage(nullptr, 0);
    view->removePageAtIndex(5);
    EXPECT_EQ(view->getPageCount(), 2u);
    view->removeAllPages();
    EXPECT_EQ(view->getPageCount(), 0u);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
}

TEST_F(ScrollViewTest, EntriesWhollyOutsideTheViewAreNotDrawn) {
    engine::Renderer renderer(engine::Renderer::Mode::Headless);
    std::vector<CountingWidget*> items;
    ListView* list = threeItemList(scene, items);
    renderer.drawFrame(scene);  // items at 40..100, -30..30, -100..-40
    EXPECT_EQ(items[0]->draws, 1);
    EXPECT_EQ(items[1]->draws, 1);
    EXPECT_EQ(items[2]->draws, 0);
    EXPECT_TRUE(items[2]->isVisible());  // only left out for the frame
    list->setScrollOffset(100);          // items at 110..170, 40..100, -30..30
    renderer.drawFrame(scene);
    EXPECT_EQ(items[0]->draws, 1);
    EXPECT_EQ(items[2]->draws, 1);

    PageView* view = threePageView(scene);
    view->setPosition(Vec2(0, 300));
    renderer.drawFrame(scene);
    auto draws = [&](size_t i) { return static_cast<CountingWidget*>(view->getPages()[i])->draws; };
    EXPECT_EQ(draws(0), 1);
    EXPECT_EQ(draws(1), 0);
    EXPECT_EQ(draws(2), 0);
    view->setCurrentPageIndex(1);
    renderer.drawFrame(scene);
    EXPECT_EQ(draws(0), 1);
    EXPECT_EQ(draws(1), 1);
    EXPECT_TRUE(view->getPages()[0]->isVisible());
}
