// The play scene's construction: its layers, the HUD, the task and the first chunks; the scene
// factory's failures.
#include "GamePlayScene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "GamePlayBackgroundLayer.h"
#include "GamePlayMenuLayer.h"
#include "PlayTestSupport.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LogCapture.h"

namespace {

using ember::test::PlayTest;

// Adds nothing of its own: start, frame, followWith, chunkAtIndex and the play, hero, scene and
// prefs members used below come from PlayTest.
class GamePlaySceneTest : public PlayTest {};

TEST_F(GamePlaySceneTest, TheSceneHoldsBackgroundPlayAndMenuLayers) {
    ASSERT_NE(start(4), nullptr);
    // Besides the scene's default camera, the three layers in drawing order.
    std::vector<ember::Node*> layers;
    for (ember::Node* child : scene->getChildren())
        if (dynamic_cast<ember::Layer*>(child)) layers.push_back(child);
    // Fatal on purpose, since the lines below index the vector up to 2.
    ASSERT_EQ(layers.size(), 3u);
    auto* background = dynamic_cast<GamePlayBackgroundLayer*>(layers[0]);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getTag(), 3);
    // The link runs both ways, background to play layer and back, so both ends are checked.
    EXPECT_EQ(background->_playLayer, play);
    EXPECT_EQ(play->_backgroundLayer, background);
    EXPECT_EQ(layers[1], play);
    EXPECT_NE(dynamic_cast<GamePlayMenuLayer*>(layers[2]), nullptr);
    EXPECT_EQ(layers[2]->getTag(), 4);
    EXPECT_EQ(play->getTag(), 2);
    EXPECT_EQ(play->_stage, 4);
    EXPECT_EQ(play->_stageType, 1);
    EXPECT_FLOAT_EQ(play->_speed, 7);
    EXPECT_TRUE(play->_scrolling);
    // Every run starts with the hurt flash.
    EXPECT_TRUE(play->_hurtFlash);
    // Stage 4: collect 1100 jewels.
    EXPECT_EQ(play->_taskTarget, 1100);
    // Compares addresses, not values: the task watches the hero's own field, so jewels collected
    // later count without being copied anywhere.
    EXPECT_EQ(play->_taskCounter, &hero->_jewels);
}

TEST_F(GamePlaySceneTest, StagesChooseTheirChunkListsAndTasks) {
    struct Case {
        int stage;
        int type;
        const char* firstChunk;
        int chunkCount;
        int target;
    };
    // In these rows the type is the stage modulo 3, and the type fixes the chunk list while the
    // target belongs to the stage. Stages 2 and 23 share type 2 and its 25 chunks, yet ask for 12
    // and 60.
    const Case cases[] = {{0, 0, "s_1.tmx", 21, 1600}, {1, 1, "a_1.tmx", 22, 5000}, {2, 2, "1.tmx", 25, 12},
                          {3, 0, "s_1.tmx", 21, 5},    {23, 2, "1.tmx", 25, 60}};
    for (const Case& c : cases) {
        ASSERT_NE(start(c.stage), nullptr) << c.stage;
        EXPECT_EQ(play->_stageType, c.type) << c.stage;
        EXPECT_EQ(play->_chunkCount, c.chunkCount) << c.stage;
        EXPECT_EQ((*play->_chunkNames)[0], c.firstChunk) << c.stage;
        EXPECT_EQ(play->_taskTarget, c.target) << c.stage;
    }
    // The counters the task types read.
    const std::pair<int, int PlayerSprite::*> counters[] = {
        {0, &PlayerSprite::_jewels},     {1, &PlayerSprite::_distance},    {2, &PlayerSprite::_kills},
        {3, &PlayerSprite::_killsKind52}, {7, &PlayerSprite::_killsKind50}, {11, &PlayerSprite::_killsKind51}};
    for (const auto& [stage, counter] : counters) {
        ASSERT_NE(start(stage), nullptr);
        EXPECT_EQ(play->_taskCounter, &(hero->*counter)) << stage;
    }
}

TEST_F(GamePlaySceneTest, TheFirstTwoChunksAreTheFirstOfTheListSideBySide) {
    ASSERT_NE(start(0), nullptr);
    ASSERT_EQ(play->_chunks->count(), 2);
    EXPECT_EQ(chunkAtIndex(0)->getPositionX(), 0);
    EXPECT_EQ(chunkAtIndex(1)->getPositionX(), 800);
    // The last chunk has to be the rightmost one; the enemy test below reads its own map through
    // this pointer, at the same x of 800.
    EXPECT_EQ(play->_lastChunk, chunkAtIndex(1));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(chunkAtIndex(i)->getTag(), 5);
        EXPECT_EQ(chunkAtIndex(i)->getParent(), play);
        EXPECT_NE(chunkAtIndex(i)->getLayer("root"), nullptr);
    }
    // The hero starts in the air, above the first chunk.
    EXPECT_EQ(hero->getPosition(), ember::Vec2(220, 350));
    EXPECT_EQ(hero->getParent(), play);
}

TEST_F(GamePlaySceneTest, TheHudIsBuilt) {
    ASSERT_NE(start(0), nullptr);
    for (int tag : {100, 101, 102}) {
        ember::Node* heart = play->getChildByTag(tag);
        ASSERT_NE(heart, nullptr) << tag;
        EXPECT_EQ(heart->getPositionY(), 430);
    }
    ember::Node* indicator = play->getChildByTag(25);
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->isVisible());
    // The action is already attached while the indicator is hidden, so visibility and animation
    // are checked separately.
    EXPECT_NE(indicator->getActionByTag(8), nullptr);
    EXPECT_EQ(play->_powerBar->getType(), ember::ProgressTimer::Type::BAR);
    EXPECT_EQ(play->_powerBar->getPercentage(), 0);
    EXPECT_EQ(play->_attackCooldown->getType(), ember::ProgressTimer::Type::RADIAL);
    EXPECT_FALSE(play->_jewelLabel->isVisible());
    EXPECT_EQ(play->_hurtOverlay->getOpacity(), 0);
    EXPECT_EQ(play->_taskTypeIcon->getParent(), play->_taskBoard);
    // The marker's starting point; the update tests expect its x beyond 150 once the task has been
    // met.
    EXPECT_EQ(play->_taskMarker->getPosition(), ember::Vec2(39, 15));
    EXPECT_TRUE(play->_attackButton->isVisible());
    EXPECT_FALSE(play->_attackButtonPressed->isVisible());
    EXPECT_EQ(play->_hazardLayer->getLocalZOrder(), 50);
    EXPECT_EQ(play->_warningLayer->getLocalZOrder(), 500);
}

TEST_F(GamePlaySceneTest, EnemiesStandWhereTheMapPutsThemOfAnyKind) {
    ember::test::LogCapture log;
    std::vector<std::string> rows = ember::test::TestChunks::flat();
    // Row 11 lies directly above the running row 12. The letters stand in columns 2, 5, 8 and so
    // on to 23, which makes the eight enemies counted below.
    rows[11] = "..E..E..E..E..E..E..E..E.";
    const std::string path = chunks.write("enemies.tmx", rows);
    ASSERT_NE(start(0), nullptr);
    followWith(path);
    ember::TMXTiledMap* chunk = play->_lastChunk;
    ASSERT_EQ(chunk->getPositionX(), 800);
    std::set<int> kinds;
    int enemies = 0;
    for (ember::Node* child : chunk->getChildren()) {
        // Tags 50 to 52 mark the three enemy kinds; the map's other children are passed over.
        if (child->getTag() < 50 || child->getTag() > 52) continue;
        ++enemies;
        kinds.insert(child->getTag());
        // The same height at which the hero stands on flat ground in the update tests.
        EXPECT_EQ(child->getPositionY(), 95);
        EXPECT_EQ(child->getLocalZOrder(), 50);
    }
    EXPECT_EQ(enemies, 8);
    // Chance could still make all eight alike: with three equally likely kinds that is 3 in 6561,
    // or 1 in 2187. Fewer enemies in the row would make a false failure more likely.
    EXPECT_GE(kinds.size(), 2u) << "kinds are drawn by chance";
}

TEST_F(GamePlaySceneTest, TheGuidedFirstRunHappensOnce) {
    prefs->setBoolForKey("isGuide", true);
    ASSERT_NE(start(1), nullptr);
    EXPECT_TRUE(play->_guide);
    // The default passed here is true, so a missing key would fail the check; only a stored false
    // passes.
    EXPECT_FALSE(prefs->getBoolForKey("isGuide", true));
    // No fire in the guided run.
    EXPECT_EQ(play->_hazardLayer->getChildrenCount(), 0);
    // The second start finds the stored false, so the same stage now runs unguided and its hazard
    // layer gets a child.
    ASSERT_NE(start(1), nullptr);
    EXPECT_FALSE(play->_guide);
    EXPECT_EQ(play->_hazardLayer->getChildrenCount(), 1);
}

TEST_F(GamePlaySceneTest, ThePetTakesPartOnlyWhenOwned) {
    ASSERT_NE(start(0), nullptr);
    EXPECT_EQ(hero->_pet, nullptr);
    // The flying jewels' batch is kept by the layer, not left to the frame's pool.
    frames(2);
    // One reference and no parent together show that the layer alone holds the batch. A count of 1
    // with a parent would mean the layer had no hold of its own.
    EXPECT_EQ(play->_coinBatch->getReferenceCount(), 1u);
    EXPECT_EQ(play->_coinBatch->getParent(), nullptr);

    prefs->setBoolForKey("isPetHava", true);
    ASSERT_NE(start(0), nullptr);
    ASSERT_NE(hero->_pet, nullptr);
    EXPECT_EQ(hero->_pet->getParent(), play);
    EXPECT_EQ(play->_coinBatch->getParent(), hero->_pet);
    EXPECT_EQ(hero->_pet->getLocalZOrder(), 50);
}

TEST_F(GamePlaySceneTest, AFactoryThatCannotBuildItsSceneSaysSoAndKeepsTheCurrentOne) {
    ASSERT_NE(start(0), nullptr);
    ember::Scene* running = director->getRunningScene();
    ember::test::LogCapture log;
    // Stages run from 0 to 23, so 24 and -1 are the nearest values outside on either side.
    EXPECT_EQ(GamePlayScene::GameScene(24), nullptr);
    EXPECT_EQ(GamePlayScene::GameScene(-1), nullptr);
    EXPECT_NE(log.all().back().find("no stage -1"), std::string::npos);

    // Without the chunk maps the play layer cannot be built.
    ember::test::TempDir empty;
    // Emptied so that the search below sees only lines from the missing maps, not from the two
    // refused stage numbers.
    log.clear();
    // The running stage has already resolved these file names; without the purge, remembered paths
    // could still lead to the real maps despite the new search path.
    ember::FileUtils::getInstance()->purgeFullPathCache();
    ember::FileUtils::getInstance()->setSearchPaths({empty.path() + "/"});
    EXPECT_EQ(GamePlayScene::GameScene(0), nullptr);
    bool named = false;
    for (const std::string& line : log.all()) named = named || line.find("failed to load") != std::string::npos;
    EXPECT_TRUE(named);
    // A scene change would take effect with a frame, so one is run before comparing.
    frame();
    EXPECT_EQ(director->getRunningScene(), running);
}

// A stage that cannot be built leaves nothing behind: the hero and the pet, whose animations hold
// them, and every other piece of the half-built layers go with the failed attempt, each time.
TEST_F(GamePlaySceneTest, AStageThatFailsToBuildLeavesNothingBehind) {
    const std::string resources = std::string(EMBER_GAME_RESOURCES_DIR) + "/";
    // With the pet owned, its pieces belong to the attempt and have to be freed too.
    prefs->setBoolForKey("isPetHava", true);
    // A map and two number images, so that the build breaks off at different pieces.
    for (const char* damaged : {"s_1.tmx", "toolNum.png", "doneNum.png"}) {
        SCOPED_TRACE(damaged);
        std::ifstream in(resources + damaged, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ember::test::TempDir dir;
        // The file exists but is cut to a third, for example 333 of 1000 bytes, so it is found and
        // then fails to load.
        dir.write(damaged, bytes.substr(0, bytes.size() / 3));
        ember::FileUtils::getInstance()->purgeFullPathCache();
        // The damaged copy's directory comes first and hides the good file of that name;
        // everything else still loads from the real resources.
        ember::FileUtils::getInstance()->setSearchPaths({dir.path() + "/", resources, resources + "eng/"});
        ember::AutoreleasePool* pool = ember::AutoreleasePoolManager::getInstance()->getCurrentPool();
        // The first attempt fills the caches of what did load.
        EXPECT_EQ(GamePlayScene::GameScene(0), nullptr);
        // Drained before counting starts, or objects left from the first attempt would be counted
        // as freed by the second and could hide a leak.
        pool->clear();
        ember::test::AllocationCounter counter;
        EXPECT_EQ(GamePlayScene::GameScene(0), nullptr);
        pool->clear();
        // The pool is drained before this reading, since autoreleased objects are freed only then.
        // Both totals are copied before the checks, which may allocate memory themselves.
        const size_t made = counter.allocations(), freed = counter.deallocations();
        // Guards the next check: an attempt that gave up at once would allocate little and pass it
        // without proving anything.
        EXPECT_GT(made, 100u) << "the attempt built its layers";
        // The totals are unsigned, so the smaller is subtracted: 500 made and 503 freed gives 0
        // instead of wrapping to a huge number. Fewer than ten blocks may remain.
        EXPECT_LT(made - std::min(made, freed), 10u) << made << " made, " << freed << " freed";
    }
}

}  // namespace
