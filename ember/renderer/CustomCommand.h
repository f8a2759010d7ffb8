#pragma once

#include <cstdint>

#include "ember/core/HeldFunction.h"
#include "ember/renderer/RenderCommand.h"

namespace ember {

// A drawing step of its own: the renderer flushes what is batched, then calls the function.
class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    void init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags);
    // Calls func when it is set.
    void execute();

    HeldFunction<void()> func;
};

}  // namespace ember
