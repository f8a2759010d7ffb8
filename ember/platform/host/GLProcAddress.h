#pragma once

namespace ember::host {

// The address of a GL ES entry point that the GLES library does not export (an extension's), looked
// up through EGL; null when the driver has none by that name. A non-null address says nothing about
// support: the current context must report the extension.
void* glProcAddress(const char* name);

}  // namespace ember::host
