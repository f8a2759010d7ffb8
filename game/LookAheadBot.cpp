/*
 * Picks the hero's next move by simulating up to 72 frames against the current state of the play
 * scene. decide() first refreshes the shared data: chunk grids, fire ages, chunk positions and the
 * summed scroll per frame. The later checks read these, so they depend on that order. safe()
 * searches tap or no tap frame by frame, with step() applying the rules, and leaves a successful
 * path in _plan for the jewel count. Jumps are settled before attacks. Fire ages count decisions,
 * so decide() has to run once per frame.
 */
#include "LookAheadBot.h"

#include <cmath>

#include "GamePlayScene.h"
#include "PlayerSprite.h"
#include "ember/core/Array.h"
#include "ember/core/Value.h"
#include "ember/loop/GLView.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/TMXTiledMap.h"

using namespace ember;

namespace {

// Frames played forward: more than the longest double jump (about 57 frames).
constexpr int kHorizon = 72;
// Frames a jump is made before the last moment it could be.
constexpr int kLead = 3;
// Frames before an enemy comes into reach that a swing may start: a swing lasts 36 frames.
constexpr int kAttackLead = 20;
// A grid is 25 by 15 cells of 32 points, stored row by row from the top: cell = row * 25 + column.
constexpr int kColumns = 25;
// Frames of running on without a jump that a swing wants before it starts (a jump would end it).
constexpr int kSwingRoom = 18;
constexpr int kFireWait = 72;
constexpr float kFireStart = 800;
constexpr float kFireStep = 1000.0f / 42;
constexpr int kRows = 15;
constexpr int kCells = kColumns * kRows;
// Ground under columns nothing is known of yet: chunks begin and end on running ground.
constexpr int kRunningRow = 12;
// In row 12 this puts the ground at 31 + (14 - 12) * 32 = 95 points.
constexpr int kRunningRootY = 31;

}  // namespace

LookAheadBot::LookAheadBot(GamePlayScene* play) : _play(play) {}

// Gives back the reference gridOf() took on each chunk still cached.
LookAheadBot::~LookAheadBot() {
    for (auto& entry : _grids) entry.first->release();
}

Vec2 LookAheadBot::pointOf(Move move) {
    return move == Move::ATTACK ? Vec2(100, 240) : Vec2(700, 240);
}

void LookAheadBot::tap(GLView* view, const Vec2& point) {
    // Shared by all bots and raised before use, so each tap has an id of its own, the first being
    // 5001.
    static intptr_t touchId = 5000;
    const Rect& viewport = view->getViewportRect();
    // Design points become view coordinates by scaling first and then adding the viewport's
    // origin.
    float x = point.x * view->getScaleX() + viewport.origin.x;
    float y = point.y * view->getScaleY() + viewport.origin.y;
    intptr_t id = ++touchId;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
}

LookAheadBot::Move LookAheadBot::play(GLView* view) {
    // The decision is made and counted even without a view; then just the tap is left out.
    const Move move = decide();
    if (move != Move::NONE && view) tap(view, pointOf(move));
    return move;
}

// Reads a chunk's tiles once and answers from the cache afterwards. The returned reference stays
// valid while other chunks are added, since an unordered_map does not move its elements; it ends
// when forgetLeftChunks() erases the entry.
const LookAheadBot::Grid& LookAheadBot::gridOf(TMXTiledMap* chunk) {
    auto found = _grids.find(chunk);
    if (found != _grids.end()) return found->second;
    Grid grid;
    grid.hinder.assign(kCells, -1);
    grid.root.assign(kCells, -1);
    grid.wall.assign(kCells, false);
    grid.jewel.assign(kCells, 0);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int cell = row * kColumns + column;
            const Vec2 tile(static_cast<float>(column), static_cast<float>(row));
            if (const unsigned gid = GamePlayScene::getLayerTileGID(chunk, "jewel", tile)) {
                const Value properties = chunk->getPropertiesForGID(static_cast<int>(gid));
                if (properties.getType() == Value::Type::MAP) {
                    const auto type = properties.asValueMap().find("jewelType");
                    // Weights of the jewel types in the plan comparison: type 1 counts 5, type 2
                    // counts 1, type 3 counts 3. A missing or other type counts 0.
                    static constexpr int kValue[4] = {0, 5, 1, 3};
                    const int t = type == properties.asValueMap().end() ? 0 : type->second.asInt();
                    grid.jewel[cell] = t >= 1 && t <= 3 ? kValue[t] : 0;
                }
            }
            for (const char* layer : {"hinder", "root"}) {
                const unsigned gid = GamePlayScene::getLayerTileGID(chunk, layer, tile);
                const Value properties = gid ? chunk->getPropertiesForGID(static_cast<int>(gid)) : Value();
                if (properties.getType() != Value::Type::MAP) continue;
                const ValueMap& map = properties.asValueMap();
                const auto rootY = map.find("rootY");
                const auto rootX = map.find("rootX");
                (layer[0] == 'h' ? grid.hinder : grid.root)[cell] = rootY == map.end() ? 0 : rootY->second.asInt();
                // A tile with properties is a wall unless its rootX is exactly -1; a missing rootX
                // makes a wall too. One such tile in either layer marks the cell.
                if (rootX == map.end() || rootX->second.asInt() != -1) grid.wall[cell] = true;
            }
        }
    }
    // The chunk's address is the cache key: holding the chunk keeps that address from being reused
    // by a new one, which would be given the old grid.
    chunk->retain();
    return _grids.emplace(chunk, std::move(grid)).first->second;
}

// Runs before decide() rebuilds _placed, whose grid pointers would otherwise point into erased
// entries.
void LookAheadBot::forgetLeftChunks() {
    for (auto it = _grids.begin(); it != _grids.end();) {
        if (_play->_chunks->containsObject(it->first)) {
            ++it;
            continue;
        }
        it->first->release();
        it = _grids.erase(it);
    }
}

void LookAheadBot::trackFires() {
    // The decision count serves as the clock: a fire first seen at decision 10 has age 0 then and
    // age 5 at decision 15.
    ++_decisions;
    _fires.clear();
    std::unordered_map<const Node*, int> seen;
    if (_play->_hazardLayer) {
        for (Node* fire : _play->_hazardLayer->getChildren()) {
            const auto known = _fireSeen.find(fire);
            const int first = known == _fireSeen.end() ? _decisions : known->second;
            seen.emplace(fire, first);
            _fires.push_back({fire->getPositionY(), _decisions - first});
        }
    }
    // Just the fires found in this pass are carried over, which drops those that have gone.
    _fireSeen = std::move(seen);
}

// The fire's x is computed from its age rather than read from the node. With the margin it strikes
// while x lies between about px - 73.8 and px + 63.8.
bool LookAheadBot::fireStrikes(int frame, float y) const {
    const float px = _play->_player->getPositionX();
    for (const Fire& fire : _fires) {
        // A fire waits 72 frames at the right edge, then crosses 1000 points in 42.
        const int t = fire.age + frame + 1;
        const float x = t <= kFireWait ? kFireStart : kFireStart - static_cast<float>(t - kFireWait) * kFireStep;
        // It burns from 10 to 50 points right of its x, over a body of 50 x 50; one step of margin.
        if (x + 50 + kFireStep >= px && x + 10 - kFireStep <= px + 50 && fire.y >= y - 4 && fire.y <= y + 54)
            return true;
    }
    return false;
}

LookAheadBot::Move LookAheadBot::decide() {
    forgetLeftChunks();
    // Done before the early return below, so fires keep ageing while the bot has no move to make.
    trackFires();
    const PlayerSprite* player = _play->_player;
    if (_play->_runOver || _play->_autoRun || _play->_taskMet || !player->isVisible() || _play->_flying ||
        _play->isPlayerBig())
        return Move::NONE;
    _placed.clear();
    for (Ref* object : *_play->_chunks)
        if (auto* chunk = dynamic_cast<TMXTiledMap*>(object)) _placed.push_back({&gridOf(chunk), chunk->getPositionX()});
    // _shift[f + 1] is the scroll once frame f has run: at speed 8 it holds 0, 8, 16 and so on. A
    // higher speed loses 0.3 per frame until it settles at 8.
    _shift.assign(kHorizon + 2, 0.0f);
    float speed = _play->_speed;
    for (int f = 0; f <= kHorizon; ++f) {
        speed = speed > 8 ? speed - 0.3f : 8.0f;
        _shift[f + 1] = _shift[f] + speed;
    }
    if (wantsJump()) {
        ++_jumps;
        return Move::JUMP;
    }
    // A jump ends a swing: one starts only when no jump will be wanted while it lasts.
    if (wantsAttack() && safe(false, kSwingRoom)) {
        ++_attacks;
        return Move::ATTACK;
    }
    return Move::NONE;
}

// The checks run from optional to urgent: clear a fire, gather jewels while waiting is still
// possible, jump when waiting is not, and last a jump without a safe outcome. Each safe() call
// replaces _plan.
bool LookAheadBot::wantsJump() {
    const PlayerSprite* player = _play->_player;
    const bool jumpLeft = player->_jumpCount < 2;
    if (jumpLeft && player->_jumpCount == 0 && fireAhead() && safe(true, 1)) return true;
    // A jump ends a swing: while one runs, or an enemy comes near, only a jump that cannot wait.
    if (safe(false, kLead)) return player->_jumpCount == 0 && !_play->_attacking && !enemyNear() && jumpGathersMore();
    if (jumpLeft && safe(true, 1)) return true;
    // Running through this frame still works if a tap follows from frame 1 on, so the choice is
    // left to the next decision.
    if (safe(false, 1)) return false;
    // Nothing keeps the hero out of trouble: the jump left, or the flight when the energy allows.
    return jumpLeft || player->_energy >= 90;
}

bool LookAheadBot::wantsAttack() const {
    if (_play->_attacking || _play->_attackCooldown->getPercentage() != 0) return false;
    return enemyNear();
}

bool LookAheadBot::enemyNear() const {
    const PlayerSprite* player = _play->_player;
    const float px = player->getPositionX();
    const float py = player->getPositionY();
    for (Ref* object : *_play->_chunks) {
        auto* chunk = dynamic_cast<Node*>(object);
        if (!chunk) continue;
        for (Node* child : chunk->getChildren()) {
            const int tag = child->getTag();
            // The three enemy kinds have consecutive tags; other children of the chunk are
            // skipped.
            if (tag < GamePlayScene::kFirstEnemyKind || tag >= GamePlayScene::kFirstEnemyKind + 3) continue;
            // Within the attack's reach once the next frame has scrolled, or coming into it while the
            // swing lasts: an enemy strikes only a hero that is not swinging.
            const float x = child->getPositionX() + chunk->getPositionX() - _play->_speed;
            const float y = child->getPositionY() + 50;
            // At speed 8 the window reaches from px + 10 to px + 146 + 20 * 8 = px + 306.
            if (x >= px + 10 && x <= px + 146 + kAttackLead * _play->_speed && y >= py - 40 && y <= py + 112)
                return true;
        }
    }
    return false;
}

bool LookAheadBot::fireAhead() const {
    const PlayerSprite* player = _play->_player;
    // During the hurt flash a fire is no reason to jump.
    if (_play->_hurtFlash || !_play->_hazardLayer) return false;
    for (Node* fire : _play->_hazardLayer->getChildren()) {
        const float x = fire->getPositionX();
        if (x > player->getPositionX() && x < player->getPositionX() + 300 &&
            std::fabs(fire->getPositionY() - player->getPositionY()) < 50)
            return true;
    }
    return false;
}

bool LookAheadBot::jumpGathersMore() {
    if (!safe(false, 1)) return false;
    // Must be counted before the next safe() call, which overwrites the plan. A tie later means
    // running on.
    const int running = jewelsAlongPlan();
    if (!safe(true, 1)) return false;
    return jewelsAlongPlan() > running;
}

int LookAheadBot::jewelsAlongPlan() const {
    // The neighbour cells a running hero picks jewels from (its own cell is not one of them).
    static constexpr int kReach[8][2] = {{1, -1}, {1, -2}, {1, 0}, {0, -1}, {0, -2}, {-1, -1}, {-1, -2}, {-1, 0}};
    // Keyed by cell address, so a jewel within reach for several frames counts once.
    std::unordered_set<const int*> taken;
    int total = 0;
    for (size_t f = 0; f < _plan.size(); ++f) {
        int column = 0, row = 0;
        const Grid* grid = cellOf(static_cast<int>(f), _plan[f].y, &column, &row);
        if (!grid) continue;
        for (const auto& reach : kReach) {
            const int c = column + reach[0], r = row + reach[1];
            if (c < 0 || c >= kColumns || r < 0 || r >= kRows) continue;
            const int* cell = &grid->jewel[static_cast<size_t>(r * kColumns + c)];
            if (*cell && taken.insert(cell).second) total += *cell;
        }
    }
    return total;
}

// Needs the data decide() prepared. Frame 0 is played here, with or without the tap; search()
// takes over from frame 1. The failed states are dropped on each call because they hold for one
// firstTap and one scene state only.
bool LookAheadBot::safe(bool tapNow, int firstTap) {
    // Clearing costs the whole bucket array: a set that grew large once is dropped instead.
    if (_failed.bucket_count() > 1024)
        _failed = std::unordered_set<uint64_t>();
    else
        _failed.clear();
    const PlayerSprite* player = _play->_player;
    Hero hero{player->getPositionY(), player->_verticalSpeed, player->_jumpCount};
    if (tapNow) {
        ++hero.jumps;
        // A tap sets the speed to 14 whatever it was. The climb is 14 + 13 + ... + 1 = 105 points
        // in 14 frames.
        hero.v = 14;
    }
    _plan.assign(kHorizon, hero);
    return step(0, hero) && search(1, hero, firstTap);
}

// Depth-first search that tries no tap before a tap, so the plan found puts off jumps as long as
// it can. On success the frames are written into _plan from the last back to frame 1.
bool LookAheadBot::search(int frame, Hero hero, int firstTap) {
    // Lasting to the horizon is not enough: the hero must also not be below 0 and must have a jump
    // left.
    if (frame == kHorizon) return hero.y >= 0 && hero.jumps < 2;
    // Packs frame, height, speed in half points and jumps into separate bit ranges; the offsets
    // keep negative heights and speeds from spilling into the others. Without this memory the two
    // choices per frame would multiply the paths.
    const uint64_t key = (static_cast<uint64_t>(frame) << 48) ^
                         (static_cast<uint64_t>(static_cast<int64_t>(hero.y) + 100000) << 24) ^
                         (static_cast<uint64_t>(static_cast<int64_t>(hero.v * 2) + 1000) << 4) ^
                         static_cast<uint64_t>(hero.jumps);
    if (_failed.count(key)) return false;
    for (int tap = 0; tap < 2; ++tap) {
        if (tap && (frame < firstTap || hero.jumps >= 2)) continue;
        Hero next = hero;
        if (tap) {
            ++next.jumps;
            next.v = 14;
        }
        const Hero before = next;
        if (step(frame, next) && search(frame + 1, next, firstTap)) {
            _plan[static_cast<size_t>(frame)] = before;
            return true;
        }
    }
    _failed.insert(key);
    return false;
}

const LookAheadBot::Grid* LookAheadBot::cellOf(int frame, float y, int* column, int* row) const {
    // Uses the scroll after the frame, so the chunks have moved before the hero's cell is looked
    // up.
    const float shift = _shift[static_cast<size_t>(frame) + 1];
    const int px = static_cast<int>(_play->_player->getPositionX());
    const Grid* grid = nullptr;
    *column = 0;
    for (const Placed& placed : _placed) {
        const float x = placed.x - shift;
        if (x <= static_cast<float>(px) && static_cast<float>(px) < x + GamePlayScene::kChunkWidth) {
            // The first chunk covering the hero wins. With px 200 and a chunk at -108, the column
            // is 308 / 32 = 9.
            grid = placed.grid;
            *column = (px - static_cast<int>(x)) / 32;
            break;
        }
    }
    const int dy = static_cast<int>(y);
    *row = 14 - dy / 32;
    // Row -1 means outside the grid, above or below. Heights from -31 to -1 still give row 14,
    // because integer division rounds toward zero.
    if (dy <= -32 || *row < 0) *row = -1;
    return grid;
}

bool LookAheadBot::step(int frame, Hero& hero) const {
    int column = 0, row = 0;
    const Grid* grid = cellOf(frame, hero.y, &column, &row);
    const int dy = static_cast<int>(hero.y);
    const int cell = row * kColumns + column;
    bool airborne = true;
    // A rising hero passes through ground; landing needs a speed of 0 or less. Row -1 has to be
    // excluded before the cell is used as an index.
    if (!(hero.v > 0) && row != -1) {
        const int next = static_cast<int>(static_cast<float>(dy) + hero.v - 1);
        // "hinder" ground is tried before "root". Without a chunk, rows 12 and below count as
        // running ground.
        const int grounds[2] = {grid ? grid->hinder[cell] : -1,
                                grid ? grid->root[cell] : (row >= kRunningRow ? kRunningRootY : -1)};
        for (int rootY : grounds) {
            if (rootY == -1) continue;
            const int surface = rootY + (14 - row) * 32;
            if (next > surface) continue;
            // Landing snaps to the surface and restores both jumps: at y 90 and speed -11 in row
            // 12, next is 78, below the surface at 95, so the hero stands at 95.
            hero.y = static_cast<float>(surface);
            hero.v = 0;
            hero.jumps = 0;
            airborne = false;
            break;
        }
    }
    if (airborne) {
        // The fraction of the old height is dropped before the speed is added. Running off an edge
        // leaves the jump count at 0, so both jumps remain.
        hero.y = static_cast<float>(static_cast<int>(hero.y)) + hero.v;
        hero.v -= 1;
    }
    if (hero.y > 450) hero.v = -0.5f;
    // Tests the cell looked up before the move, whereas the fire test below uses the new height.
    if (row != -1 && grid && grid->wall[cell]) return false;
    if (!_fires.empty() && fireStrikes(frame, hero.y)) return false;
    return hero.y > -32;
}
