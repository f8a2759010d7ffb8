#pragma once

#include <string>

#include "ember/core/Map.h"
#include "ember/core/Ref.h"

namespace ember {

class Animation;

// A process-wide store of animations by name, which sprites look up. Nothing in the engine fills
// it, so lookups find nothing unless a caller stores animations in it.
class AnimationCache : public Ref {
public:
    // Made on first use, empty.
    static AnimationCache* getInstance();
    // Releases the instance and every animation in it.
    static void destroyInstance();

    ~AnimationCache() override;

    // Null when no animation is stored under the name.
    Animation* getAnimation(const std::string& name) const;

protected:
    AnimationCache() = default;

    Map<std::string, Animation*> _animations;
};

}  // namespace ember
