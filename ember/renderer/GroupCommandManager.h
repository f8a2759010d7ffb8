#pragma once

#include <unordered_map>
#include <vector>

#include "ember/core/Ref.h"

namespace ember {

// The render-queue ids handed to group commands: which are in use, and which are free again.
class GroupCommandManager : public Ref {
public:
    GroupCommandManager();
    ~GroupCommandManager() override;

protected:
    std::unordered_map<int, bool> _groupMapping;
    std::vector<int> _unusedIDs;
};

}  // namespace ember
