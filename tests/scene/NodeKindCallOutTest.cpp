// The node kinds that remove their children in steps of their own around the tree code: a child's exit
// callback that takes the node out of the tree, dropping its last reference, frees it only once the
// node is done.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/scene/Label.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "ember/scene/TMXLayer.h"
#include "tests/core/RefProbe.h"
#include "tests/scene/FontTestSupport.h"
#include "tests/scene/TMXGLTestSupport.h"

namespace ember::test {
namespace {

using Log = std::vector<std::string>;

class NodeKindFreedByAChildTest;

// A node of the kind in the running scene (its only owner), and the child whose exit callback takes the
// node out of the scene.
struct KindCase {
    const char* name;
    // Makes the node, puts it in the scene and gives that child.
    std::function<Node*(NodeKindFreedByAChildTest* test, Node** child)> make;
};

void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.name;
}

class NodeKindFreedByAChildTest : public TMXGLTest, public testing::WithParamInterface<KindCase> {
public:
    Scene* theScene() { return scene; }
    Texture2D* tiles() { return textures()->addImage(files.dir.file("tiles.png")); }
    TMXLayer* groundLayer() {
        TMXTiledMap* map = showLayer(2, 1, {1, 2});
        return map ? map->getLayer("ground") : nullptr;
    }
    std::string fontFile() { return fonts.writeFixtureFont(); }

private:
    FontFiles fonts;
};

TEST_P(NodeKindFreedByAChildTest, RemovingAllChildrenFreesItOnlyOnceItIsDone) {
    const KindCase& c = GetParam();
    Log log;
    Node* child = nullptr;
    Node* node = c.make(this, &child);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(child, nullptr);
    auto* probe = new Probe();
    probe->onDestroy = [&log] { log.push_back("freed"); };
    node->setUserObject(probe);
    probe->release();
    child->setOnExitCallback([&log, node, fired = false]() mutable {
        if (fired) return;
        fired = true;
        node->removeFromParent();
        log.push_back("callback returned");
    });
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(node->getReferenceCount(), 1u);

    node->removeAllChildren();
    EXPECT_EQ(log, (Log{"callback returned", "freed"}));
}

const KindCase kKindCases[] = {
    {"SpriteBatchNode",
     [](NodeKindFreedByAChildTest* t, Node** child) {
         SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(t->tiles());
         t->theScene()->addChild(batch);
         *child = Sprite::createWithTexture(t->tiles(), Rect(0, 0, 16, 16));
         batch->addChild(*child);
         return static_cast<Node*>(batch);
     }},
    {"Label",
     [](NodeKindFreedByAChildTest* t, Node** child) {
         auto* label = new Label();
         label->autorelease();
         EXPECT_TRUE(label->setBMFontFilePath(t->fontFile()));
         label->setString("H");
         t->theScene()->addChild(label);
         *child = Node::create();
         label->addChild(*child);
         return static_cast<Node*>(label);
     }},
    {"TMXLayer",
     [](NodeKindFreedByAChildTest* t, Node** child) {
         // Two tiles with sprites: the layer goes on to the second after the first one's exit.
         TMXLayer* layer = t->groundLayer();
         if (layer && layer->getTileAt(Vec2(0, 0)) && layer->getTileAt(Vec2(1, 0)))
             *child = layer->getChildren().at(0);
         return static_cast<Node*>(layer);
     }},
    {"Scene",
     [](NodeKindFreedByAChildTest* t, Node** child) {
         Scene* inner = Scene::create();
         t->theScene()->addChild(inner);
         *child = Node::create();
         inner->addChild(*child);
         return static_cast<Node*>(inner);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, NodeKindFreedByAChildTest, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ember::test
