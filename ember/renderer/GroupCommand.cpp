/*
 * Tags the command as a group command and passes its order, transform and flags to RenderCommand.
 */
#include "ember/renderer/GroupCommand.h"

namespace ember {

GroupCommand::GroupCommand() {
    _type = Type::GROUP_COMMAND;
}

GroupCommand::~GroupCommand() = default;

void GroupCommand::init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
}

}  // namespace ember
