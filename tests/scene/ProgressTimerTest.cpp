/*
 * Pins down what a ProgressTimer shows of its sprite: first as numbers, by reading its vertices,
 * then as pixels, by rendering it in a scene. A timer takes type, midpoint, change rate and
 * percentage, and it is mostly the percentage change that builds geometry, so the order of the
 * setters matters throughout. One table of shape changes feeds both a vertex test and a pixel
 * test; each alters a timer already set up and compares it with a new one given the resulting
 * shape. The remaining tests cover the action that drives the percentage, a turned sprite frame,
 * and colour cascading from a parent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ember/loop/Director.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/scene/ProgressFromTo.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteFrame.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace ember;
using ember::test::colorNear;
using ember::test::makeTexture2D;

namespace {

// The area is multiplied as an int before the cast to size_t, so the size has to be small enough
// for its square to fit an int.
Texture2D* solidTexture(int size, const Color4B& color) {
    return makeTexture2D(size, size, std::vector<Color4B>(static_cast<size_t>(size * size), color));
}

using Type = ProgressTimer::Type;

// One row of the geometry table. The order of the expected points is part of the check, since
// vertex i is compared with point i.
struct GeometryCase {
    std::string name;
    Type type;
    Vec2 midpoint;
    // Per axis of a bar: 1 lets the percentage set the extent along that axis, 0 keeps the axis at
    // full length. The radial rows leave it at (1, 1).
    Vec2 rate;
    float percentage;
    // The vertices as points of the unit square over the sprite.
    std::vector<Vec2> expected;
};

// What shapes a timer's geometry.
struct Shape {
    Type type;
    Vec2 midpoint;
    Vec2 rate;
    float percentage;
};

// In the order a new timer is set up: the percentage last.
void giveShape(ProgressTimer* timer, const Shape& shape) {
    // Setting a type drops the geometry, and it takes a percentage different from the current one
    // to build it again. The percentage therefore comes after everything it depends on, and the
    // shapes used here have percentages above 0.
    timer->setType(shape.type);
    timer->setMidpoint(shape.midpoint);
    timer->setBarChangeRate(shape.rate);
    timer->setPercentage(shape.percentage);
}

ProgressTimer* timerWithShape(Sprite* sprite, const Shape& shape) {
    ProgressTimer* timer = ProgressTimer::create(sprite);
    giveShape(timer, shape);
    return timer;
}

// Reads the shape back through the getters, so it holds the values the timer kept after limiting
// them to their ranges, not those passed to the setters.
Shape shapeOf(const ProgressTimer* timer) {
    return {timer->getType(), timer->getMidpoint(), timer->getBarChangeRate(), timer->getPercentage()};
}

// A timer of one shape changed by one setter; it must show what a new timer of its new shape shows.
struct ShapeChangeCase {
    std::string name;
    // The timer has this shape, geometry included, before the change is applied; what is under
    // test is the step from an existing state.
    Shape before;
    std::function<void(ProgressTimer*)> change;
};

// Built on the first call and shared by the vertex test and the pixel test, so a case added here
// is checked both ways. The case whose midpoint starts on the top edge begins with no geometry at
// all, so there setMidpoint alone has to produce it.
const std::vector<ShapeChangeCase>& shapeChangeCases() {
    static const std::vector<ShapeChangeCase> cases = {
        {"radial: the midpoint moves, then the percentage",
         {Type::RADIAL, {0.5f, 0.5f}, {1, 1}, 10},
         [](ProgressTimer* timer) {
             timer->setMidpoint(Vec2(0.2f, 0.3f));
             timer->setPercentage(11);
         }},
        {"radial: the midpoint moves and the vertex count stays",
         {Type::RADIAL, {0.5f, 0.5f}, {1, 1}, 60},
         [](ProgressTimer* timer) {
             timer->setMidpoint(Vec2(0.8f, 0.6f));
             timer->setPercentage(61);
         }},
        {"radial: only the midpoint moves",
         {Type::RADIAL, {0.5f, 0.5f}, {1, 1}, 30},
         [](ProgressTimer* timer) { timer->setMidpoint(Vec2(0.3f, 0.7f)); }},
        {"radial: the midpoint leaves the top edge",
         {Type::RADIAL, {0.5f, 1}, {1, 1}, 50},
         [](ProgressTimer* timer) { timer->setMidpoint(Vec2(0.5f, 0.5f)); }},
        {"bar: only the midpoint moves",
         {Type::BAR, {0, 0.5f}, {1, 0}, 30},
         [](ProgressTimer* timer) { timer->setMidpoint(Vec2(1, 0.5f)); }},
        {"bar: only the change rate changes",
         {Type::BAR, {0, 0}, {1, 0}, 30},
         [](ProgressTimer* timer) { timer->setBarChangeRate(Vec2(0, 1)); }},
        {"a new type, then the percentage",
         {Type::RADIAL, {0.5f, 0.5f}, {1, 1}, 30},
         [](ProgressTimer* timer) {
             // Leaves the timer without geometry. The next percentage must differ from the 30 it
             // already has, or nothing would be built for the bar.
             timer->setType(Type::BAR);
             timer->setPercentage(40);
         }},
    };
    return cases;
}

// Tests on this fixture read getters and vertices and render nothing; those that need pixels use
// ProgressTimerDrawTest.
class ProgressTimerTest : public test::GLTest {};

// Gives each row a new sprite and timer, so no geometry carries over from the row before, then
// compares every vertex in position and in texture coordinates.
TEST_F(ProgressTimerTest, GeometryFollowsTypeMidpointRateAndPercentage) {
    // 36 degrees clockwise from 12 o'clock leaves the top edge at x = 0.5 + 0.5 tan 36.
    const float tenPercentHit = 0.5f + 0.5f * std::tan(0.2f * 3.14159265f);
    // A radial row lists the midpoint, the 12 o'clock point, the corners passed clockwise and the
    // point where the sweep leaves the square: 50 % passes (1, 1) and (1, 0) and ends at (0.5, 0),
    // five points. A bar row lists top left, bottom left, top right, bottom right. Along a
    // changing axis a bar at fraction p is p long and starts at midpoint * (1 - p): from the
    // centre at 50 % that is 0.5 * 0.5 = 0.25, so it runs from 0.25 to 0.75.
    const std::vector<GeometryCase> cases = {
        {"radial 25", Type::RADIAL, {0.5f, 0.5f}, {1, 1}, 25, {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0.5f}}},
        {"radial 10", Type::RADIAL, {0.5f, 0.5f}, {1, 1}, 10, {{0.5f, 0.5f}, {0.5f, 1}, {tenPercentHit, 1}}},
        {"radial 50",
         Type::RADIAL,
         {0.5f, 0.5f},
         {1, 1},
         50,
         {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0}, {0.5f, 0}}},
        {"radial 100",
         Type::RADIAL,
         {0.5f, 0.5f},
         {1, 1},
         100,
         {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0.5f, 1}}},
        {"radial 25 off centre",
         Type::RADIAL,
         {0.25f, 0.5f},
         {1, 1},
         25,
         {{0.25f, 0.5f}, {0.25f, 1}, {1, 1}, {1, 0.5f}}},
        {"bar across from the left",
         Type::BAR,
         {0, 0.5f},
         {1, 0},
         30,
         {{0, 1}, {0, 0}, {0.3f, 1}, {0.3f, 0}}},
        {"bar both ways from the top right",
         Type::BAR,
         {1, 1},
         {1, 1},
         50,
         {{0.5f, 1}, {0.5f, 0.5f}, {1, 1}, {1, 0.5f}}},
        {"bar up from the bottom", Type::BAR, {0.5f, 0}, {0, 1}, 60, {{0, 0.6f}, {0, 0}, {1, 0.6f}, {1, 0}}},
        {"bar from the centre",
         Type::BAR,
         {0.5f, 0.5f},
         {1, 1},
         50,
         {{0.25f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.75f}, {0.75f, 0.25f}}},
    };
    Texture2D* texture = solidTexture(8, Color4B::WHITE);
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(texture);
        ProgressTimer* timer = ProgressTimer::create(sprite);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->getVertexData(), nullptr) << "no geometry before a percentage is set";
        timer->setType(c.type);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setPercentage(c.percentage);
        // Fatal, because the loop below indexes the timer's vertices by the expected count; a
        // shorter array would be read past its end. A failure also ends the test for the rows that
        // follow.
        ASSERT_EQ(timer->getVertexCount(), static_cast<int>(c.expected.size()));
        const ProgressTimer::Vertex* v = timer->getVertexData();
        ASSERT_NE(v, nullptr);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE("vertex " + std::to_string(i));
            // The sprite is 8 x 8 points over the whole texture, whose v runs from the top.
            EXPECT_NEAR(v[i].vertices.x, c.expected[i].x * 8, 1e-4);
            EXPECT_NEAR(v[i].vertices.y, c.expected[i].y * 8, 1e-4);
            EXPECT_NEAR(v[i].texCoords.u, c.expected[i].x, 1e-5);
            // The vertical texture coordinate is flipped: the 12 o'clock point (0.5, 1) sits at
            // (4, 8) in points and at (0.5, 0) in the texture.
            EXPECT_NEAR(v[i].texCoords.v, 1 - c.expected[i].y, 1e-5);
        }
    }
}

TEST_F(ProgressTimerTest, ZeroAfterAValueLeavesADegenerateTriangle) {
    ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(solidTexture(8, Color4B::WHITE)));
    // A value above 0 has to come first, since a timer that never had one has no vertices to
    // collapse.
    timer->setPercentage(25);
    timer->setPercentage(0);
    ASSERT_EQ(timer->getVertexCount(), 3);
    const ProgressTimer::Vertex* v = timer->getVertexData();
    // At 0 % the point where the sweep ends is the 12 o'clock point it started from, so two
    // corners coincide and the triangle has no area. On an 8 x 8 sprite that point is (4, 8).
    EXPECT_EQ(v[1].vertices, v[2].vertices);
    EXPECT_EQ(v[1].vertices, Vec2(4, 8));
}

TEST_F(ProgressTimerTest, AMidpointOnTheTopEdgeBuildsNoGeometry) {
    ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(solidTexture(8, Color4B::WHITE)));
    timer->setMidpoint(Vec2(0.5f, 1.0f));
    timer->setPercentage(50);
    // 12 o'clock is the midpoint itself, so the sweep has no direction and leaves the square nowhere.
    EXPECT_EQ(timer->getVertexCount(), 0);
    // No geometry means both a count of 0 and a null pointer, so callers may test either.
    EXPECT_EQ(timer->getVertexData(), nullptr);
    // Its full circle is still the whole sprite.
    timer->setPercentage(100);
    // The midpoint, the four corners, and the 12 o'clock point at both the start and the end of
    // the turn.
    EXPECT_EQ(timer->getVertexCount(), 7);
}

TEST_F(ProgressTimerTest, PercentageMidpointAndTypeAreKeptInRange) {
    ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(solidTexture(8, Color4B::WHITE)));
    EXPECT_EQ(timer->getType(), Type::RADIAL);
    EXPECT_EQ(timer->getMidpoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(timer->getBarChangeRate(), Vec2(1, 1));
    EXPECT_EQ(timer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(timer->isReverseDirection());
    EXPECT_TRUE(timer->getContentSize().equals(Size(8, 8)));
    // Values out of range are moved to the nearest limit rather than refused: 150 becomes 100 and
    // -5 becomes 0.
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100.0f);
    timer->setPercentage(-5);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    // The two components are limited to 0 to 1 independently, so (-1, 2) becomes (0, 1).
    timer->setMidpoint(Vec2(-1, 2));
    EXPECT_EQ(timer->getMidpoint(), Vec2(0, 1));

    // A new type drops the geometry; the next percentage change builds it for the new type.
    timer->setMidpoint(Vec2(0.5f, 0.5f));
    // The midpoint went back to the centre first because the count below is that of a centred
    // quarter: midpoint, top, the corner (1, 1) and the exit at (1, 0.5).
    timer->setPercentage(25);
    EXPECT_EQ(timer->getVertexCount(), 4);
    timer->setType(Type::BAR);
    EXPECT_EQ(timer->getVertexCount(), 0);
    timer->setPercentage(25);
    EXPECT_EQ(timer->getVertexCount(), 0) << "an equal percentage changes nothing";
    timer->setPercentage(40);
    // A bar also has four vertices, as the radial quarter had, so the counts of 0 in between are
    // what show that the old geometry was really dropped.
    EXPECT_EQ(timer->getVertexCount(), 4);
}

TEST_F(ProgressTimerTest, ANewSpriteRebuildsTheGeometryAndColoursComeFromIt) {
    ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(solidTexture(8, Color4B::WHITE)));
    timer->setPercentage(100);
    Sprite* bigger = Sprite::createWithTexture(solidTexture(16, Color4B::WHITE));
    // No setPercentage follows: replacing the sprite must by itself rebuild the geometry at the
    // percentage already held.
    timer->setSprite(bigger);
    EXPECT_EQ(timer->getSprite(), bigger);
    EXPECT_TRUE(timer->getContentSize().equals(Size(16, 16)));
    ASSERT_EQ(timer->getVertexCount(), 7);
    // Index 3 is the bottom right corner, after the midpoint, the top point and the top right
    // corner. Its x of 16 shows that the new sprite's size is used, not the old 8.
    EXPECT_EQ(timer->getVertexData()[3].vertices, Vec2(16, 0));

    // Colour and opacity go to the sprite; the vertices take the sprite's premultiplied colour.
    timer->setOpacity(128);
    timer->setColor(Color3B(255, 0, 255));
    EXPECT_EQ(bigger->getOpacity(), 128);
    EXPECT_EQ(timer->getOpacity(), 128);
    EXPECT_EQ(timer->getColor(), Color3B(255, 0, 255));
    for (int i = 0; i < timer->getVertexCount(); ++i)
        EXPECT_EQ(timer->getVertexData()[i].colors, bigger->getQuad().tl.colors);
    // Premultiplied by the opacity, 255 * 128 / 255 gives 128 for red and blue, and green stays 0.
    // The tolerance of 1 allows for rounding.
    EXPECT_TRUE(colorNear(timer->getVertexData()[0].colors, Color4B(128, 0, 128, 128), 1));
}

// Each case supplies just the old shape and the change. The expected result is whatever a new
// timer builds from the shape read back afterwards, so no vertices need to be written out by hand.
TEST_F(ProgressTimerTest, AChangedShapeHasTheGeometryOfANewTimerOfThatShape) {
    // 64 x 32 points, so that the two axes differ.
    Texture2D* texture = makeTexture2D(64, 32, std::vector<Color4B>(64 * 32, Color4B::WHITE));
    for (const ShapeChangeCase& c : shapeChangeCases()) {
        SCOPED_TRACE(c.name);
        ProgressTimer* changed = timerWithShape(Sprite::createWithTexture(texture), c.before);
        c.change(changed);
        // Read after the change, and given a sprite of its own so the two timers share nothing but
        // the texture.
        ProgressTimer* fresh = timerWithShape(Sprite::createWithTexture(texture), shapeOf(changed));
        ASSERT_EQ(changed->getVertexCount(), fresh->getVertexCount());
        // Without this, two timers that both lack geometry would have equal counts, skip the loop
        // and pass.
        ASSERT_NE(fresh->getVertexData(), nullptr);
        for (int i = 0; i < fresh->getVertexCount(); ++i) {
            SCOPED_TRACE("vertex " + std::to_string(i));
            const ProgressTimer::Vertex& got = changed->getVertexData()[i];
            const ProgressTimer::Vertex& want = fresh->getVertexData()[i];
            EXPECT_NEAR(got.vertices.x, want.vertices.x, 1e-4);
            EXPECT_NEAR(got.vertices.y, want.vertices.y, 1e-4);
            EXPECT_NEAR(got.texCoords.u, want.texCoords.u, 1e-6);
            EXPECT_NEAR(got.texCoords.v, want.texCoords.v, 1e-6);
            EXPECT_EQ(got.colors, want.colors);
        }
    }
}

// Steps the action by hand through its two seconds, so the percentages depend on the times passed
// here and not on a clock.
TEST_F(ProgressTimerTest, ProgressFromToMovesThePercentage) {
    ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(solidTexture(8, Color4B::WHITE)));
    ProgressFromTo* action = ProgressFromTo::create(2.0f, 20.0f, 80.0f);
    action->startWithTarget(timer);
    // A step of no time already puts the timer at the starting percentage.
    action->step(0.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 20.0f);
    // One second of two is halfway: 20 + (80 - 20) * 0.5 = 50.
    action->step(1.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 50.0f);
    // Five vertices, as in the radial 50 % row, so the action's changes rebuild the geometry just
    // as a direct setPercentage does.
    EXPECT_EQ(timer->getVertexCount(), 5) << "the geometry follows";
    action->step(1.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 80.0f);
    EXPECT_TRUE(action->isDone());

    ProgressFromTo* back = action->reverse();
    EXPECT_FLOAT_EQ(back->getDuration(), 2.0f);
    EXPECT_EQ(back->getFromPercentage(), 80.0f);
    EXPECT_EQ(back->getToPercentage(), 20.0f);
    // Taken after reverse() and still running from 20 to 80, which also shows that reversing made
    // a new action and left this one as it was.
    ProgressFromTo* copy = action->clone();
    EXPECT_EQ(copy->getFromPercentage(), 20.0f);
    EXPECT_EQ(copy->getToPercentage(), 80.0f);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    // A duration of zero is raised to the smallest one an interval action accepts.
    EXPECT_FLOAT_EQ(ProgressFromTo::create(0.0f, 0, 1)->getDuration(), ActionInterval::kMinimumDuration);
}

TEST_F(ProgressTimerTest, ProgressFromToRefusesANodeThatIsNotATimer) {
    // Has to exist before the action starts, so that the message logged on refusal is captured.
    test::LogCapture log;
    Node* node = Node::create();
    ProgressFromTo* action = ProgressFromTo::create(1.0f, 0.0f, 100.0f);
    action->startWithTarget(node);
    // Fatal, because the first message is read next and there has to be one.
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("not a progress timer"), std::string::npos) << log.first();
    // After the refusal the action has no target, and stepping it must still be harmless.
    action->step(0.0f);
    action->step(0.5f);
    EXPECT_EQ(action->getTarget(), nullptr);
}

// Fixture for the tests that render a scene and read pixels back.
class ProgressTimerDrawTest : public test::SceneGLTest {
protected:
    // A timer over a 32 x 32 sprite, centred in the 64 x 64 surface (it covers 16 to 48).
    ProgressTimer* centredTimer(Node* parent, Sprite* sprite) {
        // The anchor is the timer's middle, so position (32, 32) puts a 32 x 32 sprite at 16 to 48
        // on both axes. A 64 x 32 sprite placed the same way spans the surface's full width.
        ProgressTimer* timer = ProgressTimer::create(sprite);
        timer->setPosition(32, 32);
        parent->addChild(timer);
        return timer;
    }
    // Whether the pixels at the centres of the four quarters of the timer are filled.
    std::vector<bool> quarters() {
        // Clockwise from the top right, the order in which a radial timer fills them. The centres
        // lie 8 pixels either side of 32, with y counted upwards. Alpha is enough to tell filled
        // from empty, as the pictures are opaque and the surface is cleared transparent.
        return {pixelAt(40, 40).a > 0, pixelAt(40, 24).a > 0, pixelAt(24, 24).a > 0, pixelAt(24, 40).a > 0};
    }
};

TEST_F(ProgressTimerDrawTest, RadialTimersFillClockwiseFromTwelve) {
    Scene* scene = runScene();
    ProgressTimer* timer =
        centredTimer(scene, Sprite::createWithTexture(solidTexture(32, Color4B(255, 0, 0, 255))));

    renderScene(scene);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0) << "nothing to draw at 0 %";

    timer->setPercentage(25);
    renderScene(scene);
    savePNG("progress_timer_radial_25");
    // Top-right, bottom-right, bottom-left, top-left.
    EXPECT_EQ(quarters(), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(colorNear(pixelAt(40, 40), Color4B(255, 0, 0, 255)));
    // Just inside the timer's outer corner at (48, 48); the next check lies just outside its right
    // edge. Together they pin the edge of the filled quarter.
    EXPECT_TRUE(colorNear(pixelAt(47, 47), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(49, 40), Color4B(0, 0, 0, 0)));
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // The midpoint, the top point, one corner and the exit point, drawn as a single batch.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4);

    timer->setPercentage(75);
    renderScene(scene);
    EXPECT_EQ(quarters(), (std::vector<bool>{true, true, true, false}));
    timer->setPercentage(100);
    renderScene(scene);
    savePNG("progress_timer_radial_100");
    EXPECT_EQ(quarters(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 7);

    // The degenerate triangle of 0 % shows nothing.
    timer->setPercentage(0);
    // Unlike at the start, the timer now holds three vertices, so this checks the pixels and makes
    // no claim about the batch count.
    renderScene(scene);
    EXPECT_EQ(quarters(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(ProgressTimerDrawTest, BarTimersGrowFromTheirMidpoint) {
    Scene* scene = runScene();
    ProgressTimer* timer =
        centredTimer(scene, Sprite::createWithTexture(solidTexture(32, Color4B(0, 255, 0, 255))));
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0, 0.5f));
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(50);
    renderScene(scene);
    savePNG("progress_timer_bar_50");
    // At 50 % from the left the bar covers x 16 to 32 over the full height, hence both left
    // quarters and neither right one.
    EXPECT_EQ(quarters(), (std::vector<bool>{false, false, true, true}));
    EXPECT_TRUE(colorNear(pixelAt(16, 17), Color4B(0, 255, 0, 255)));
    // The last filled column in the top row. Column 33, checked next, is past the bar's end, and
    // column 32 on the boundary is left unchecked.
    EXPECT_TRUE(colorNear(pixelAt(31, 47), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(33, 32), Color4B(0, 0, 0, 0)));
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4);
}

TEST_F(ProgressTimerDrawTest, AChangedShapeDrawsWhatANewTimerOfThatShapeDraws) {
    // A picture whose every texel differs, so that texture coordinates show too.
    std::vector<Color4B> texels;
    // The largest values are 63 * 4 = 252 and 31 * 8 = 248, so neither cast wraps and each
    // position keeps a colour of its own.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            texels.emplace_back(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 8), 128, 255);
    Texture2D* texture = makeTexture2D(64, 32, texels);
    for (const ShapeChangeCase& c : shapeChangeCases()) {
        SCOPED_TRACE(c.name);
        Scene* scene = runScene();
        ProgressTimer* changed = centredTimer(scene, Sprite::createWithTexture(texture));
        giveShape(changed, c.before);
        // Draws the old shape first, so that anything a draw leaves behind in the timer would show
        // up if the change failed to update it.
        renderScene(scene);
        c.change(changed);
        renderScene(scene);
        const std::vector<Color4B> got = readPixels();

        // Both timers would occupy the same place, so the changed one leaves the scene before the
        // new one is drawn; otherwise its pixels could hide what the new one lacks.
        changed->removeFromParent();
        ProgressTimer* fresh = timerWithShape(Sprite::createWithTexture(texture), shapeOf(changed));
        fresh->setPosition(32, 32);
        scene->addChild(fresh);
        renderScene(scene);
        const std::vector<Color4B> want = readPixels();
        int filled = 0;
        int differing = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            if (want[i].a > 0) ++filled;
            // No tolerance: the two frames must match exactly.
            if (!colorNear(got[i], want[i], 0)) ++differing;
        }
        // Two empty frames would also be equal, so a match counts only if the new timer filled at
        // least one pixel.
        EXPECT_GT(filled, 0) << "the new timer shows something";
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(ProgressTimerDrawTest, ARotatedFrameShowsTheRightPartOfItsPicture) {
    Scene* scene = runScene();
    // The picture is 2 x 1 (red left, green right), stored turned in a 1 x 2 texture: its left half is
    // the texture's top row. Scaled by 24 it covers x 8 to 56 and y 20 to 44.
    Texture2D* texture = makeTexture2D(1, 2, {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255)});
    // The rectangle is given as the picture appears, 2 x 1, while the flag says it lies turned in
    // the 1 x 2 texture.
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 1), true, Vec2(0, 0), Size(2, 1));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    ProgressTimer* timer = ProgressTimer::create(sprite);
    timer->setScale(24);
    timer->setPosition(32, 32);
    scene->addChild(timer);
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0, 0.5f));
    timer->setBarChangeRate(Vec2(1, 0));
    // At 100 % the whole picture shows, so a pixel near each end must have that end's colour.
    timer->setPercentage(100);
    renderScene(scene);
    savePNG("progress_timer_rotated_frame");
    EXPECT_TRUE(colorNear(pixelAt(10, 32), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(54, 32), Color4B(0, 255, 0, 255)));

    // The left half of the bar is the red half of the picture.
    timer->setPercentage(50);
    renderScene(scene);
    // This point and the next lie on opposite sides of the middle height, y = 32. If the texture
    // coordinates ran along the wrong axis, the colours would split there and one of the two would
    // not be red.
    EXPECT_TRUE(colorNear(pixelAt(10, 26), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(30, 38), Color4B(255, 0, 0, 255)));
    // Half of the 48-pixel width ends at x = 32, so x = 40 is inside the timer's box but beyond
    // the bar.
    EXPECT_TRUE(colorNear(pixelAt(40, 32), Color4B(0, 0, 0, 0)));
}

TEST_F(ProgressTimerDrawTest, OpacityAndColourCascadedFromTheParentReachTheTimer) {
    // Opacities multiply along the tree: a parent and a timer both at 128 give 128 * 128 / 255,
    // about 64. The tint is multiplied in and then premultiplied, so (0, 255, 255) at 128 is drawn
    // as (0, 128, 128, 128).
    struct Case {
        const char* name;
        uint8_t parentOpacity;
        Color3B parentColor;
        uint8_t timerOpacity;
        Color4B drawn;  // a white picture, premultiplied, over the clear surface
    };
    const Case cases[] = {
        {"a parent faded out", 0, Color3B::WHITE, 255, Color4B(0, 0, 0, 0)},
        {"a parent at half", 128, Color3B::WHITE, 255, Color4B(128, 128, 128, 128)},
        {"a parent at half over a timer at half", 128, Color3B::WHITE, 128, Color4B(64, 64, 64, 64)},
        {"a parent tinted", 255, Color3B(255, 128, 0), 255, Color4B(255, 128, 0, 255)},
        {"a parent tinted and at half", 128, Color3B(0, 255, 255), 255, Color4B(0, 128, 128, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = runScene();
        Node* parent = Node::create();
        // Both switches are needed for the parent's opacity and colour to reach its child.
        parent->setCascadeOpacityEnabled(true);
        parent->setCascadeColorEnabled(true);
        scene->addChild(parent);
        ProgressTimer* timer =
            centredTimer(parent, Sprite::createWithTexture(solidTexture(32, Color4B::WHITE)));
        timer->setType(Type::BAR);
        timer->setPercentage(100);
        timer->setOpacity(c.timerOpacity);
        // Set once the timer is already a child, so the values have to travel down to it rather
        // than be picked up when it is added.
        parent->setOpacity(c.parentOpacity);
        parent->setColor(c.parentColor);
        // The picture is opaque, so the drawn alpha equals the displayed opacity. The timer's own
        // opacity, checked next, must stay as it was set.
        EXPECT_EQ(timer->getDisplayedOpacity(), c.drawn.a);
        EXPECT_EQ(timer->getOpacity(), c.timerOpacity);
        renderScene(scene);
        EXPECT_TRUE(colorNear(pixelAt(32, 32), c.drawn));

        // A change of the geometry keeps the colour.
        timer->setPercentage(50);
        renderScene(scene);
        // With the default midpoint and rate, 50 % shrinks the bar to 24 to 40 on both axes, so
        // the centre pixel is still covered. The rebuilt vertices must carry the cascaded colour,
        // not the timer's own.
        EXPECT_TRUE(colorNear(pixelAt(32, 32), c.drawn));
    }
}

}  // namespace
