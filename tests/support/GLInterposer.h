#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace ember::test {

// The program's GL entry points are interposed: every OpenGL ES 2.0 core function and the extension
// functions handed out by eglGetProcAddress are defined in the test program, count their calls and
// forward to the real library. Counting costs an increment; nothing else changes.
//
// In recording mode the calls are counted but never reach GL (no context is needed): creators hand
// out increasing names, compile and link succeed, queries answer 0, mapping a buffer gives scratch
// memory. Benchmarks use it to measure the engine's own CPU cost.
class GLInterposer {
public:
    // Calls of the entry point since the process started.
    static uint64_t calls(const char* entryPoint);
    // The entry point is one this program interposes.
    static bool knows(const char* entryPoint);
    // Every entry point with its count.
    static std::map<std::string, uint64_t> allCalls();

    static void setRecording(bool recording);
    static bool isRecording();

    // Fault switches, off by default: glMapBufferOES answers null; glGetShaderiv reports every
    // compile as failed.
    static void setMapBufferFails(bool fails);
    static void setCompileFails(bool fails);
    // glGetIntegerv of this enumerant reaches GL as one it does not know (0 for none).
    static void setUnknownQuery(unsigned int pname);
    // The extension no longer appears in glGetString(GL_EXTENSIONS); empty shows them all again.
    static void hideExtension(const std::string& name);
    static void showAllExtensions();

    // Every switch back to its default (counts keep running).
    static void resetSwitches();
};

// Counts GL calls from its construction on, per entry point.
class GLCallCounter {
public:
    GLCallCounter() { reset(); }

    void reset() { _start = GLInterposer::allCalls(); }
    // Calls of the entry point since construction or the last reset.
    uint64_t operator[](const char* entryPoint) const;
    uint64_t total() const;
    // "glBindTexture 2, glDrawElements 1" for the entry points called since the start.
    std::string describe() const;

private:
    std::map<std::string, uint64_t> _start;
};

}  // namespace ember::test
