/*
 * Tags a render command as custom and runs the function it carries, doing nothing when no function
 * is set.
 */
#include "ember/renderer/CustomCommand.h"

namespace ember {

CustomCommand::CustomCommand() {
    _type = Type::CUSTOM_COMMAND;
}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
}

void CustomCommand::execute() {
    if (func) func();
}

}  // namespace ember
