/*
 * Keeps a program pointer, a flag and a colour in file-local variables; the getters only read
 * them, and reset drops the program but leaves the colour.
 */
#include "ember/scene/ImmediateDrawing.h"

#include "ember/renderer/GLProgram.h"

namespace ember::ImmediateDrawing {

namespace {

GLProgram* program = nullptr;
bool initialised = false;
Color4F color(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

bool isInitialised() {
    return initialised;
}

GLProgram* getProgram() {
    return program;
}

const Color4F& getColor() {
    return color;
}

void reset() {
    if (program) program->release();
    program = nullptr;
    initialised = false;
}

}  // namespace ember::ImmediateDrawing
