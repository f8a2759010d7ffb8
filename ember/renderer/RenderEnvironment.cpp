/*
 * Keeps the current environment pointer, which starts at a neutral object and falls back to it on
 * null, so callers of get need no null check.
 */
#include "ember/renderer/RenderEnvironment.h"

namespace ember {

namespace {

RenderEnvironment neutralEnvironment;
RenderEnvironment* currentEnvironment = &neutralEnvironment;

}  // namespace

RenderEnvironment* RenderEnvironment::get() {
    return currentEnvironment;
}

void RenderEnvironment::set(RenderEnvironment* environment) {
    currentEnvironment = environment ? environment : &neutralEnvironment;
}

}  // namespace ember
