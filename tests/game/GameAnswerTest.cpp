// A board's one answer: which buttons may act, and when they are done.
#include "GameAnswer.h"

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "ember/loop/Director.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"

namespace {

using ember::test::GameTest;

class GameAnswerTest : public GameTest {
protected:
    // A board of the running scene with one button in a menu, as the game's boards are built.
    ember::MenuItem* boardWithButton(ember::Node** board) {
        *board = ember::Node::create();
        ember::Menu* menu = ember::Menu::create();
        ember::MenuItem* button = ember::MenuItemImage::create("sign.png", "sign.png", [](ember::Ref*) {});
        menu->addChild(button);
        (*board)->addChild(menu);
        scene->addChild(*board);
        return button;
    }
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        scene = ember::Scene::create();
        director->runWithScene(scene);
        frame();
    }

    ember::Scene* scene = nullptr;
};

TEST_F(GameAnswerTest, ABoardUpLetsItsOwnButtonsAndTakesOneAnswer) {
    ember::Node *board = nullptr, *other = nullptr;
    ember::MenuItem* button = boardWithButton(&board);
    ember::MenuItem* stranger = boardWithButton(&other);
    GameAnswer answer;
    EXPECT_FALSE(answer.isOpen());
    EXPECT_FALSE(answer.lets(button)) << "not put up yet";
    EXPECT_FALSE(answer.lets(nullptr));

    answer.open(board);
    EXPECT_TRUE(answer.isOpen());
    EXPECT_TRUE(answer.lets(button));
    EXPECT_TRUE(answer.lets(nullptr)) << "the game's own call";
    EXPECT_FALSE(answer.lets(stranger)) << "a button of another board";
    EXPECT_FALSE(answer.take(stranger));
    EXPECT_TRUE(answer.isOpen());

    EXPECT_TRUE(answer.take(button));
    EXPECT_FALSE(answer.isOpen());
    EXPECT_FALSE(answer.take(button)) << "a second answer";
    EXPECT_FALSE(answer.lets(button));
    EXPECT_FALSE(answer.take(nullptr));

    // Put up again: it waits for one more answer. Closed by the game: none.
    answer.open(board);
    EXPECT_TRUE(answer.take(nullptr));
    answer.open(board);
    answer.close();
    EXPECT_FALSE(answer.lets(button));
}

TEST_F(GameAnswerTest, ButtonsOfABoardPutUpBeforeAreDone) {
    ember::Node *first = nullptr, *second = nullptr;
    ember::MenuItem* oldButton = boardWithButton(&first);
    ember::MenuItem* newButton = boardWithButton(&second);
    GameAnswer answer;
    answer.open(first);
    answer.open(second);
    EXPECT_FALSE(answer.take(oldButton));
    EXPECT_TRUE(answer.take(newButton));
}

// A scene pushed over the board's, or put in its place, in the frame of the tap: the board's
// buttons are done before the change shows.
TEST_F(GameAnswerTest, ABoardWhoseSceneIsCoveredOrReplacedLetsNothing) {
    ember::Node* board = nullptr;
    ember::MenuItem* button = boardWithButton(&board);
    GameAnswer answer;
    answer.open(board);
    director->pushScene(ember::Scene::create());
    EXPECT_FALSE(answer.lets(button));
    EXPECT_TRUE(answer.lets(nullptr));
    director->popScene();
    EXPECT_TRUE(answer.lets(button));
    director->replaceScene(ember::Scene::create());
    EXPECT_FALSE(answer.take(button));
    EXPECT_TRUE(answer.isOpen());
}

}  // namespace
