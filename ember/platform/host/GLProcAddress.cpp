/*
 * Turns EGL's function pointer into a void*, to be cast back before calling.
 */
#include "ember/platform/host/GLProcAddress.h"

#include <EGL/egl.h>

namespace ember::host {

void* glProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

}  // namespace ember::host
