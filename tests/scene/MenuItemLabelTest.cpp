/*
 * Checks menu items that wrap a label: their size, zoom, disabled look, label replacement and
 * default font, and their lifetime while only an action owns them. Touches go in through began()
 * and ended(), the menu selects or activates the item, and the callback records the sender.
 * Selecting starts a zoom that advances only with frame(), so each zoom needs one frame to start
 * its clock before a timed one. The item has to remember its own scale and colour apart from the
 * current ones, which is what most of the sequences try to upset. The table-driven test at the end
 * logs the order of callback, destruction and return.
 */
#include "ember/scene/MenuItemLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "ember/scene/DelayTime.h"
#include "ember/scene/FontFNT.h"
#include "ember/scene/Label.h"
#include "ember/scene/MenuItemFont.h"
#include "tests/scene/FontTestSupport.h"
#include "tests/scene/MenuTestSupport.h"

namespace ember::test {
namespace {

// A label item of the fixture font in the menu.
class MenuItemLabelTest : public MenuDirectorTest {
protected:
    void SetUp() override {
        MenuDirectorTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        fnt = fonts.writeFixtureFont();
    }
    // The menu fixture comes down first, and the font cache is emptied after it. The cache is
    // static and would otherwise carry this test's font into the next one.
    void TearDown() override {
        MenuDirectorTest::TearDown();
        FontFNT::purgeCachedData();
    }

    // Returns an autoreleased label, so the caller has to hand it to an owner before the pool is
    // drained. A font that fails to load is reported, but the label is still returned.
    Label* fixtureLabel(const std::string& text) {
        auto* label = new Label();
        label->autorelease();
        EXPECT_TRUE(label->setBMFontFilePath(fnt));
        label->setString(text);
        return label;
    }

    // "H" in an item whose bottom-left corner lands on the window's pixel (78, 55): the item is 5 x 10
    // and centred on its position.
    MenuItemLabel* item() {
        MenuItemLabel* item = MenuItemLabel::create(fixtureLabel("H"), [this](Ref* sender) {
            activations.push_back(sender);
        });
        // The half pixel makes up for the odd width. With the menu's origin at (80, 60), the left
        // edge is 80 + 0.5 - 2.5 = 78; without it the glyph would start at 77.5 and its columns
        // would straddle pixels.
        item->setPosition(0.5f, 0);
        menu->addChild(item);
        return item;
    }

    FontFiles fonts;
    std::string fnt;
    // The sender of each callback, in call order; its size is the number of activations.
    std::vector<Ref*> activations;
};

TEST_F(MenuItemLabelTest, ALabelItemIsAsLargeAsItsLabelWhichItHoldsAtItsOrigin) {
    MenuItemLabel* labelItem = item();
    Node* label = labelItem->getLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), labelItem);
    EXPECT_EQ(label->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(labelItem->getContentSize().width, 5);
    EXPECT_EQ(labelItem->getContentSize().height, 10);
    EXPECT_EQ(labelItem->getDescription(), "<MenuItem | tag = -1>");
    frame();
    // The first column of H: full red.
    EXPECT_EQ(pixel(78, 60), kRed);
}

TEST_F(MenuItemLabelTest, ATapZoomsTheItemWhileHeldAndActivatesItAtItsOwnSize) {
    MenuItemLabel* labelItem = item();
    // Inside the item, which covers x 78 to 82 and y 55 to 64.
    began(80, 60);
    EXPECT_TRUE(labelItem->isSelected());
    // An action's first step starts its clock.
    frame();
    frame(0.05);
    EXPECT_GT(labelItem->getScale(), 1.0f);
    EXPECT_LT(labelItem->getScale(), 1.2f);
    // 0.05 + 0.1 seconds are enough to finish the zoom, which then holds at 1.2.
    frame(0.1);
    EXPECT_FLOAT_EQ(labelItem->getScale(), 1.2f);
    ended(80, 60);
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0], labelItem);
    EXPECT_FALSE(labelItem->isSelected());
    EXPECT_EQ(labelItem->getScale(), 1.0f);
    // Time enough for a whole zoom: one still running after the release would move the scale off 1
    // here.
    frame(0.2);
    EXPECT_EQ(labelItem->getScale(), 1.0f);
}

TEST_F(MenuItemLabelTest, SelectingAgainMidZoomKeepsTheItemsOwnScale) {
    MenuItemLabel* labelItem = item();
    // Not 1, so that a zoom to a fixed 1.2 and one relative to the item differ: the target is 2 ×
    // 1.2 = 2.4.
    labelItem->setScale(2);
    // Each zoom's first step starts its clock.
    labelItem->select();
    frame();
    frame(0.05);
    ASSERT_GT(labelItem->getScale(), 2.0f);
    labelItem->unselect();
    frame();
    frame(0.02);
    // The item is somewhere between 2 and 2.4 now. Taking that as its own scale would overshoot:
    // from 2.1, say, the zoom would end at 2.52 and a later unselect() would not come back to 2.
    labelItem->select();
    frame();
    frame(0.2);
    EXPECT_FLOAT_EQ(labelItem->getScale(), 2.4f);
    labelItem->unselect();
    frame();
    frame(0.2);
    EXPECT_FLOAT_EQ(labelItem->getScale(), 2.0f);
}

TEST_F(MenuItemLabelTest, DisablingAHeldItemGivesItBackItsSizeAndEnablingDoesNotGrowIt) {
    MenuItemLabel* labelItem = item();
    began(80, 60);
    frame();
    frame(0.2);
    ASSERT_FLOAT_EQ(labelItem->getScale(), 1.2f);
    labelItem->setEnabled(false);
    EXPECT_FALSE(labelItem->isSelected());
    EXPECT_EQ(labelItem->getScale(), 1.0f);
    frame(0.2);
    EXPECT_EQ(labelItem->getScale(), 1.0f);  // no zoom left running
    // The finger lifts after the item was disabled, and this must neither activate it nor change
    // its scale.
    ended(80, 60);
    EXPECT_TRUE(activations.empty());
    EXPECT_EQ(labelItem->getScale(), 1.0f);

    labelItem->setEnabled(true);
    began(80, 60);
    frame();
    frame(0.2);
    // Had the enlarged scale been kept as the item's own, this zoom would end at 1.44.
    EXPECT_FLOAT_EQ(labelItem->getScale(), 1.2f);
    ended(80, 60);
    EXPECT_EQ(activations.size(), 1u);
    EXPECT_EQ(labelItem->getScale(), 1.0f);
}

TEST_F(MenuItemLabelTest, SelectingAnItemThatIsSelectedKeepsItsOwnScale) {
    MenuItemLabel* labelItem = item();
    labelItem->select();
    frame();
    frame(0.2);
    ASSERT_FLOAT_EQ(labelItem->getScale(), 1.2f);
    // Selected a second time at full zoom: the remembered scale must stay 1, or the target would
    // become 1.2 × 1.2 = 1.44.
    labelItem->select();
    frame();
    frame(0.2);
    EXPECT_FLOAT_EQ(labelItem->getScale(), 1.2f);
    labelItem->unselect();
    frame();
    frame(0.2);
    EXPECT_FLOAT_EQ(labelItem->getScale(), 1.0f);
}

TEST_F(MenuItemLabelTest, ADisabledItemIsGreyedIsNotHitAndGetsItsColourBack) {
    MenuItemLabel* labelItem = item();
    // Any colour but the default white, so that giving back white instead of the item's own colour
    // would be noticed.
    labelItem->setColor(Color3B(255, 255, 0));
    labelItem->setEnabled(false);
    EXPECT_EQ(labelItem->getColor(), Color3B(126, 126, 126));
    EXPECT_EQ(labelItem->getLabel()->getDisplayedColor(), Color3B(126, 126, 126));
    frame();
    // The glyph is pure red and the grey multiplies it: 255 × 126/255 = 126, with green and blue
    // staying 0.
    EXPECT_EQ(pixel(78, 60), (Rgba{126, 0, 0, 255}));

    began(80, 60);
    ended(80, 60);
    EXPECT_TRUE(activations.empty());
    EXPECT_EQ(labelItem->getScale(), 1.0f);
    // Calling activate() directly goes round the menu's hit test, so the item itself has to refuse
    // while disabled.
    labelItem->activate();
    EXPECT_TRUE(activations.empty());

    labelItem->setEnabled(true);
    EXPECT_EQ(labelItem->getColor(), Color3B(255, 255, 0));
    frame();
    // Yellow times the red glyph is red again, so the pixel matches the one drawn without a tint.
    EXPECT_EQ(pixel(78, 60), kRed);
}

TEST_F(MenuItemLabelTest, ANewLabelReplacesTheOldOneAndTheSameLabelChangesNothing) {
    MenuItemLabel* labelItem = item();
    Node* old = labelItem->getLabel();
    // The item may hold the last reference, and the old label's parent is read after the
    // replacement. The release() below pairs with this.
    old->retain();
    Label* wider = fixtureLabel("He");
    labelItem->setLabel(wider);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(wider->getParent(), labelItem);
    EXPECT_EQ(labelItem->getContentSize().width, 11);
    // Setting the label it already has must not add it a second time or drop it, so the child
    // count stays at 1.
    labelItem->setLabel(wider);
    EXPECT_EQ(labelItem->getChildrenCount(), 1);
    old->release();

    labelItem->setLabel(nullptr);
    EXPECT_EQ(labelItem->getLabel(), nullptr);
    EXPECT_EQ(labelItem->getChildrenCount(), 0);
}

TEST_F(MenuItemLabelTest, FontItemsTakeTheDefaultFontOfTheirTime) {
    EXPECT_EQ(MenuItemFont::getFontSize(), 32);
    MenuItemFont* before = MenuItemFont::create("Play");
    MenuItemFont::setFontSize(40);
    MenuItemFont* after = MenuItemFont::create("Play");
    // The default is static and shared by later tests, so it is put back before the first
    // assertion that could leave the test early.
    MenuItemFont::setFontSize(32);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);

    auto* label = dynamic_cast<Label*>(after->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSystemFontSize(), 40.0f);
    EXPECT_EQ(label->getSystemFontName(), "Marker Felt");
    EXPECT_EQ(label->getString(), "Play");
    EXPECT_EQ(after->getItemFontSize(), 40);
    EXPECT_EQ(after->getItemFontName(), "Marker Felt");
    // Changing the default does not reach back to an item that was already created.
    EXPECT_EQ(dynamic_cast<Label*>(before->getLabel())->getSystemFontSize(), 32.0f);
    EXPECT_TRUE(after->isEnabled());
    EXPECT_EQ(after->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

// A label item of no label text that notes its destruction, the colours it is given, the actions it
// runs and its callback.
class NotingLabelItem : public MenuItemLabel {
public:
    // The log is kept as a bare pointer by the item and its callback, so it has to outlive both.
    // The plain node stands in for a label, which avoids needing a font.
    static NotingLabelItem* create(std::vector<std::string>* log) {
        auto* item = new (std::nothrow) NotingLabelItem(log);
        Node* label = Node::create();
        label->setContentSize(Size(5, 10));
        item->initWithLabel(label, [log](Ref*) { log->push_back("callback"); });
        item->autorelease();
        return item;
    }
    // Runs before the base destructor, so the entry marks the start of the destruction.
    ~NotingLabelItem() override { _log->push_back("freed"); }
    void setColor(const Color3B& color) override {
        _log->push_back("colour");
        MenuItemLabel::setColor(color);
    }
    Action* runAction(Action* action) override {
        _log->push_back("action");
        return MenuItemLabel::runAction(action);
    }

private:
    explicit NotingLabelItem(std::vector<std::string>* log) : _log(log) {}
    std::vector<std::string>* _log;
};

// An item outside every menu whose only owner is its own action (a delay, or the zoom of a
// selection), and a call that stops that action first thing.
struct HeldByItsActionCase {
    const char* name;
    bool zooming;  // held by the zoom of a selection, else by a long delay
    std::function<void(MenuItemLabel*)> call;
    std::vector<std::string> log;  // what follows the call, up to its return
};

// Found by GoogleTest through argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const HeldByItsActionCase& c, std::ostream* out) {
    *out << c.name;
}

class MenuItemHeldByItsActionTest : public MenuDirectorTest,
                                    public testing::WithParamInterface<HeldByItsActionCase> {};

// Ending the action inside the call removes the item's last owner, so the method has to keep the
// item alive until its work is done. For Activate the log must read callback, freed, returned: the
// callback still runs on a living item, and the item is gone by the time the call is back, not at
// some later frame.
TEST_P(MenuItemHeldByItsActionTest, LivesUntilTheCallReturns) {
    const HeldByItsActionCase& c = GetParam();
    std::vector<std::string> log;
    NotingLabelItem* item = NotingLabelItem::create(&log);
    if (c.zooming) {
        item->select();
    } else {
        item->runAction(DelayTime::create(5));
    }
    frame();  // the pool lets go
    // The action's reference is the only one left. With any other owner the item would survive the
    // call and the order in the log would prove nothing.
    ASSERT_EQ(item->getReferenceCount(), 1u);
    // Drops what the setup logged, such as the action just started.
    log.clear();
    // The item may be freed in here, so afterwards only the log may be read until it shows whether
    // the item still exists.
    c.call(item);
    log.push_back("returned");
    EXPECT_EQ(log, c.log);
    // A zoom of an item that never runs would hold it (and the action manager it holds) for good.
    if (std::find(log.begin(), log.end(), "freed") == log.end()) item->stopAllActions();
}

const HeldByItsActionCase kHeldByItsActionCases[] = {
    // Stopped and called back, then let go.
    {"Activate", false, [](MenuItemLabel* item) { item->activate(); }, {"callback", "freed", "returned"}},
    // A new zoom holds it again.
    {"SelectAgain", true, [](MenuItemLabel* item) { item->select(); }, {"action", "returned"}},
    {"Unselect", true, [](MenuItemLabel* item) { item->unselect(); }, {"action", "returned"}},
    // Greyed, then let go.
    {"Disable", true, [](MenuItemLabel* item) { item->setEnabled(false); }, {"colour", "freed", "returned"}},
};

INSTANTIATE_TEST_SUITE_P(Table, MenuItemHeldByItsActionTest, testing::ValuesIn(kHeldByItsActionCases),
                         [](const testing::TestParamInfo<HeldByItsActionCase>& info) {
                             // Becomes part of the test's name, so each case needs a unique name
                             // made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ember::test
