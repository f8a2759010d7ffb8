/*
 * Stores a command's sort keys for the frame: global order, the 3-D flag and the depth.
 */
#include "ember/renderer/RenderCommand.h"

#include "ember/renderer/RenderEnvironment.h"

namespace ember {

RenderCommand::RenderCommand() = default;

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        float depth = 0.0f;
        // Without a visiting camera the lookup returns false and _depth keeps its earlier value.
        if (RenderEnvironment::get()->getVisitingCameraViewDepth(modelViewTransform, &depth)) _depth = depth;
        set3D(true);
    } else {
        set3D(false);
        _depth = 0.0f;
    }
}

}  // namespace ember
