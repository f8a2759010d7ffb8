/*
 * Defines the default constructor and destructor of the id manager.
 */
#include "ember/renderer/GroupCommandManager.h"

namespace ember {

GroupCommandManager::GroupCommandManager() = default;

GroupCommandManager::~GroupCommandManager() = default;

}  // namespace ember
