#pragma once

#include <cstdint>

#include "ember/renderer/RenderCommand.h"

namespace ember {

// Draws another render queue of the renderer in its place.
class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;

    void init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags);

    int getRenderQueueID() const { return _renderQueueID; }
    void setRenderQueueID(int renderQueueID) { _renderQueueID = renderQueueID; }

protected:
    int _renderQueueID = -1;
};

}  // namespace ember
