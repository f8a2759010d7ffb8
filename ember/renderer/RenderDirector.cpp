/*
 * Holds one process-wide director pointer, null until set is called; set replaces it without
 * deleting the old one.
 */
#include "ember/renderer/RenderDirector.h"

namespace ember {

namespace {

RenderDirector* installed = nullptr;

}  // namespace

RenderDirector* RenderDirector::get() {
    return installed;
}

void RenderDirector::set(RenderDirector* director) {
    installed = director;
}

}  // namespace ember
