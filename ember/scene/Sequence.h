#pragma once

#include <type_traits>
#include <vector>

#include "ember/scene/ActionInterval.h"

namespace ember {

// Two actions one after the other; longer lists are nested pairs. The first action ends at the split
// (its share of the duration); a step that crosses the split still applies the first action's end
// and stops it before the second starts.
class Sequence : public ActionInterval {
public:
    // Null when either action is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // Folds the actions from the left into nested pairs, up to the first null (a list may end with
    // nullptr). A single action is paired with an empty ExtraAction. Null when the first is null.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest... rest) {
        static_assert((std::is_convertible_v<Rest, FiniteTimeAction*> && ...),
                      "Sequence::create takes finite-time actions");
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(rest)...});
    }

    ~Sequence() override;

    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    // Null when either action has no reverse.
    Sequence* reverse() const override;
    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    FiniteTimeAction* getAction(int index) const { return _actions[index]; }

protected:
    Sequence() = default;

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0.0f;
    int _last = -1;
};

}  // namespace ember
