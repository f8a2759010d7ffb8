/*
 * Makes a program's state on the first request and returns the same object afterwards, until
 * removeAll drops the cache's references.
 */
#include "ember/renderer/GLProgramStateCache.h"

#include <new>

namespace ember {

namespace {

GLProgramStateCache* instance = nullptr;

}  // namespace

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (!instance) instance = new (std::nothrow) GLProgramStateCache();
    return instance;
}

void GLProgramStateCache::destroyInstance() {
    delete instance;
    instance = nullptr;
}

GLProgramStateCache::~GLProgramStateCache() {
    removeAll();
}

GLProgramState* GLProgramStateCache::getState(GLProgram* program) {
    if (!program) return nullptr;
    if (GLProgramState* cached = _glProgramStates.at(program)) return cached;
    auto* state = new (std::nothrow) GLProgramState();
    if (!state) return nullptr;
    if (!state->init(program)) {
        state->release();
        return nullptr;
    }
    _glProgramStates.insert(program, state);
    // The map now holds its own reference, so the one from creation is given up; callers get a
    // borrowed pointer and must retain it to keep it longer.
    state->release();
    return state;
}

void GLProgramStateCache::removeAll() {
    _glProgramStates.clear();
}

}  // namespace ember
