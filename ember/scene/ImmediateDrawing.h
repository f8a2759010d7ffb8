#pragma once

#include "ember/core/Color.h"

namespace ember {

class GLProgram;

// The scene graph's small shared state for immediate-mode drawing: a program (retained while held),
// an initialised flag and the current drawing colour, opaque white at start.
namespace ImmediateDrawing {

bool isInitialised();
GLProgram* getProgram();
const Color4F& getColor();
// Releases the program when one is held and clears the flag; the director's purge calls it.
void reset();

}  // namespace ImmediateDrawing
}  // namespace ember
