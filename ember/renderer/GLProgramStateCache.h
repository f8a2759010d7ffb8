#pragma once

#include "ember/core/Map.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"

namespace ember {

// One shared program state per program; the cache holds a reference to each.
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    static void destroyInstance();

    // The program's state, made on first request; null when it cannot be made.
    GLProgramState* getState(GLProgram* program);
    void removeAll();

    ~GLProgramStateCache();

private:
    GLProgramStateCache() = default;

    Map<GLProgram*, GLProgramState*> _glProgramStates;
};

}  // namespace ember
