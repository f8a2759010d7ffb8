/*
 * Gives scene code access to the director through an installed function and manages its three
 * matrix stacks. The stacks are created empty, and resetMatrixStack puts the first matrix in each;
 * the other stack methods read or change the top without checking, so they rely on that call and
 * on popMatrix refusing to remove the last matrix.
 */
#include "ember/scene/SceneDirector.h"

#include "ember/core/Log.h"

namespace ember {

namespace {

SceneDirector::InstanceFunction instanceFunction = nullptr;

// The eye distance of the 3-D projection is the window height divided by this: a 60-degree field of
// view then shows (very nearly) exactly the window at z = 0.
constexpr float kZEyeDivisor = 1.1566f;

}  // namespace

void SceneDirector::setInstanceFunction(InstanceFunction function) {
    instanceFunction = function;
}

SceneDirector* SceneDirector::getInstance() {
    return instanceFunction ? instanceFunction() : nullptr;
}

float SceneDirector::getZEye() const {
    // A window height of 640 gives an eye distance of about 553.35.
    return _winSizeInPoints.height / kZEyeDivisor;
}

std::vector<Mat4>* SceneDirector::matrixStack(MatrixStackType type) {
    switch (type) {
        case MatrixStackType::MODELVIEW:
            return &_modelViewMatrixStack;
        case MatrixStackType::PROJECTION:
            return &_projectionMatrixStack;
        case MatrixStackType::TEXTURE:
            return &_textureMatrixStack;
    }
    return nullptr;
}

void SceneDirector::resetMatrixStack() {
    for (std::vector<Mat4>* stack : {&_modelViewMatrixStack, &_projectionMatrixStack, &_textureMatrixStack}) {
        stack->clear();
        stack->push_back(Mat4::IDENTITY);
    }
}

void SceneDirector::pushMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = matrixStack(type)) {
        // The top is duplicated, so a following loadMatrix or multiplyMatrix changes the copy and
        // popMatrix brings the earlier matrix back.
        const Mat4 top = stack->back();
        stack->push_back(top);
    }
}

void SceneDirector::popMatrix(MatrixStackType type) {
    std::vector<Mat4>* stack = matrixStack(type);
    if (!stack) return;
    if (stack->size() <= 1) {
        log("SceneDirector::popMatrix: stack %d would be emptied; the last matrix stays",
            static_cast<int>(type));
        return;
    }
    stack->pop_back();
}

void SceneDirector::loadIdentityMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = matrixStack(type)) stack->back() = Mat4::IDENTITY;
}

void SceneDirector::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = matrixStack(type)) stack->back() = mat;
}

void SceneDirector::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = matrixStack(type)) stack->back().multiply(mat);
}

const Mat4& SceneDirector::getMatrix(MatrixStackType type) const {
    // The reference points into the stack's vector: a later push can move the storage, so copy the
    // matrix if it must outlast one.
    if (type == MatrixStackType::PROJECTION) return _projectionMatrixStack.back();
    if (type == MatrixStackType::TEXTURE) return _textureMatrixStack.back();
    return _modelViewMatrixStack.back();
}

}  // namespace ember
