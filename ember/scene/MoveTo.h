#pragma once

#include "ember/scene/MoveBy.h"

namespace ember {

// Moves the target to a position; the offset is taken when it starts. Stacks like MoveBy.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // None.
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    bool initWithPosition(float duration, const Vec3& position);

    Vec3 _endPosition;
};

}  // namespace ember
