/*
 * Hands out depth brushes and drops the one reference a brush may hold on its program state, null
 * until a subclass sets it.
 */
#include "ember/scene/CameraBackgroundBrush.h"

#include "ember/renderer/GLProgramState.h"
#include "ember/scene/CameraBackgroundDepthBrush.h"

namespace ember {

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth) {
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundBrush::~CameraBackgroundBrush() {
    if (_glProgramState) _glProgramState->release();
    _glProgramState = nullptr;
}

}  // namespace ember
