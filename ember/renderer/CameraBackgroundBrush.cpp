/*
 * Hands out depth brushes through the depth brush's own factory, and gives up its hold on the
 * program state when destroyed.
 */
#include "ember/renderer/CameraBackgroundBrush.h"

#include "ember/renderer/CameraBackgroundDepthBrush.h"
#include "ember/renderer/GLProgramState.h"

namespace ember {

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth) {
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundBrush::~CameraBackgroundBrush() {
    if (_glProgramState) _glProgramState->release();
    _glProgramState = nullptr;
}

}  // namespace ember
