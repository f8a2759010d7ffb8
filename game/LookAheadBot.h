#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ember/core/Vec2.h"

namespace ember {
class GLView;
class Node;
class TMXTiledMap;
}  // namespace ember

class GamePlayScene;

// A player for tests and demos. Each frame it reads the chunks under and ahead of the hero and plays
// the hero's jump rules forward over them: it jumps when running on without a jump would end in a
// pit or against a wall, and it attacks enemies that come within reach. It taps where a finger
// would, through the view.
class LookAheadBot {
public:
    enum class Move { NONE, JUMP, ATTACK };

    explicit LookAheadBot(GamePlayScene* play);
    ~LookAheadBot();
    LookAheadBot(const LookAheadBot&) = delete;
    LookAheadBot& operator=(const LookAheadBot&) = delete;

    // What the hero should do before the next frame.
    Move decide();
    // Decides and, for a move, taps (down and up) at its point of the view. Returns the move.
    Move play(ember::GLView* view);

    // Where a move's tap goes, in view coordinates (design points, y down).
    static ember::Vec2 pointOf(Move move);
    // A tap at a point of the view (design points, y down) through the view's touch routing.
    static void tap(ember::GLView* view, const ember::Vec2& point);

    int getJumps() const { return _jumps; }
    int getAttacks() const { return _attacks; }

private:
    // What the hero's rules read of one chunk: per cell the ground height of its "hinder" and "root"
    // tiles (-1 none) and whether it holds a wall.
    struct Grid {
        std::vector<int> hinder, root, jewel;
        std::vector<bool> wall;
    };
    struct Hero {
        float y;
        float v;
        int jumps;
    };
    struct Placed {
        const Grid* grid;
        float x;
    };

    // A fire of the hazard layer: its height and the frames since it came.
    struct Fire {
        float y;
        int age;
    };

    const Grid& gridOf(ember::TMXTiledMap* chunk);
    // Learns of new fires and forgets those that have gone.
    void trackFires();
    // Whether a fire strikes a hero at height y in the frame.
    bool fireStrikes(int frame, float y) const;
    void forgetLeftChunks();
    bool wantsJump();
    bool wantsAttack() const;
    // An enemy in the swing's reach, or coming into it while a swing would last.
    bool enemyNear() const;
    bool fireAhead() const;
    // Whether jumping now gathers more jewels over the coming frames than running on.
    bool jumpGathersMore();
    // The jewels the hero would pick up along the plan found by the last search.
    int jewelsAlongPlan() const;
    // Whether the hero comes through the coming frames alive and unhurt, with taps allowed from
    // frame `firstTap` on (a tap before frame 0 when `tapNow`).
    bool safe(bool tapNow, int firstTap);
    bool search(int frame, Hero hero, int firstTap);
    // Where a frame's tile pass looks: the chunk under the hero, the column and the row.
    const Grid* cellOf(int frame, float y, int* column, int* row) const;
    // One frame of the rules; false when the hero is hurt.
    bool step(int frame, Hero& hero) const;

    GamePlayScene* _play;
    std::unordered_map<ember::TMXTiledMap*, Grid> _grids;  // each chunk held while it is in here
    std::vector<Placed> _placed;                           // the chunks in child order, with their x
    std::vector<float> _shift;                             // how far the chunks have moved by a frame
    std::unordered_set<uint64_t> _failed;                  // states already found to fail
    std::vector<Hero> _plan;                               // the hero before each frame of the last plan
    std::unordered_map<const ember::Node*, int> _fireSeen;  // each fire with the decision it was first seen at
    std::vector<Fire> _fires;
    int _decisions = 0;
    int _jumps = 0;
    int _attacks = 0;
};
