/*
 * Counts the program's OpenGL ES calls, then passes them to the real library or, while recording,
 * answers them itself. One list of entry points is expanded into the indices, the names and the
 * exported functions, so a function finds its count by index and a test finds it by name.
 * Extension functions take another path: eglGetProcAddress stores the real pointer and hands out a
 * counting form that forwards to it. Counts are not set back, so GLCallCounter measures a stretch
 * of calls by subtracting a snapshot. The counts and switches are plain globals without locking,
 * shared by the whole process.
 */
#include "tests/support/GLInterposer.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace ember::test {

namespace {

// Indices into counts and kEntryNames. GL_ENTRY_FAKED and GL_ENTRY_CUSTOM expand like GL_ENTRY
// here, since the kind of an entry matters only where its function is defined. The extension
// functions are not in the list and follow it by hand.
enum EntryIndex {
#define GL_ENTRY(ret, name, params, args) k_##name,
#define GL_ENTRY_FAKED GL_ENTRY
#define GL_ENTRY_CUSTOM GL_ENTRY
#include "tests/support/GLEntryPoints.inc"
#undef GL_ENTRY
#undef GL_ENTRY_FAKED
#undef GL_ENTRY_CUSTOM
    k_glGenVertexArraysOES,
    k_glBindVertexArrayOES,
    k_glDeleteVertexArraysOES,
    k_glIsVertexArrayOES,
    k_glMapBufferOES,
    k_glUnmapBufferOES,
    k_glDiscardFramebufferEXT,
    kEntryCount,
};

// Must keep the order of EntryIndex, since findEntry uses a position in this table as an index
// into counts. A new extension function needs its place in both.
const char* const kEntryNames[kEntryCount] = {
#define GL_ENTRY(ret, name, params, args) #name,
#define GL_ENTRY_FAKED GL_ENTRY
#define GL_ENTRY_CUSTOM GL_ENTRY
#include "tests/support/GLEntryPoints.inc"
#undef GL_ENTRY
#undef GL_ENTRY_FAKED
#undef GL_ENTRY_CUSTOM
    "glGenVertexArraysOES", "glBindVertexArrayOES", "glDeleteVertexArraysOES", "glIsVertexArrayOES",
    "glMapBufferOES",       "glUnmapBufferOES",     "glDiscardFramebufferEXT",
};

uint64_t counts[kEntryCount];
bool recording = false;
bool mapBufferFails = false;
bool compileFails = false;
GLenum unknownQuery = 0;
std::set<std::string> hiddenExtensions;
// Backs the pointer that glGetString returns for a filtered list, so it has to outlive the call.
// The next filtered query overwrites it.
std::string filteredExtensions;

// The real library's function of that name; the program stops when it is missing, since a test
// would otherwise call through null. The libraries are opened by name: the linker drops them from the
// program's needs, since the program defines every GL symbol itself.
void* realFunction(const char* name) {
    // Function statics, so each library is opened once, on the first lookup, and the handle is
    // kept. A failed dlopen is kept too and ends in the abort below.
    static void* const gles = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    static void* const egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    // The first letter tells the libraries apart: "eglGetProcAddress" goes to EGL, "glClear" to
    // GLES.
    void* library = name[0] == 'e' ? egl : gles;
    void* function = library ? dlsym(library, name) : nullptr;
    if (!function) {
        std::fprintf(stderr, "GL interposer: no real %s\n", name);
        std::abort();
    }
    return function;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(realFunction(name));
}

// The recording answer of a plain GL_ENTRY: zero, false or null. The void specialisation lets the
// macro write the same return statement for functions without a result.
template <typename T>
T zeroOf() {
    return T();
}
template <>
void zeroOf<void>() {}

// Starts at 1 because GL keeps 0 for "no object". All kinds of object draw from this counter, so a
// buffer and a texture made while recording never share a name.
GLuint nextName = 1;

// A linear search by exact, case-sensitive name. It runs when a test asks for a count; the GL
// functions themselves use their index directly.
int findEntry(const char* name) {
    for (int i = 0; i < kEntryCount; ++i) {
        if (std::strcmp(kEntryNames[i], name) == 0) return i;
    }
    return -1;
}

// Recording-mode answers of the functions that hand something back.
namespace fake {

GLuint glCreateProgram() {
    return nextName++;
}
GLuint glCreateShader(GLenum) {
    return nextName++;
}
void fillNames(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) names[i] = nextName++;
}
void glGenBuffers(GLsizei n, GLuint* names) {
    fillNames(n, names);
}
void glGenTextures(GLsizei n, GLuint* names) {
    fillNames(n, names);
}
void glGenFramebuffers(GLsizei n, GLuint* names) {
    fillNames(n, names);
}
void glGenRenderbuffers(GLsizei n, GLuint* names) {
    fillNames(n, names);
}
// The compile-failure switch works here as well as on real GL. Other queries, such as the length
// of the info log, answer 0.
void glGetShaderiv(GLuint, GLenum pname, GLint* params) {
    *params = pname == GL_COMPILE_STATUS ? (compileFails ? GL_FALSE : GL_TRUE) : 0;
}
void glGetProgramiv(GLuint, GLenum pname, GLint* params) {
    *params = pname == GL_LINK_STATUS ? GL_TRUE : 0;
}
// GL gives -1 for a name that is not active in the program, and ignores uniform uploads to that
// location.
GLint glGetUniformLocation(GLuint, const GLchar*) {
    return -1;
}
GLint glGetAttribLocation(GLuint, const GLchar*) {
    return -1;
}
// The viewport last set while recording, so that what asks for it gets an answer of the size drawn.
GLint viewport[4] = {0, 0, 0, 0};
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}
// GL_VIEWPORT fills four integers; any other query writes just one, whatever the enumerant.
void glGetIntegerv(GLenum pname, GLint* data) {
    if (pname == GL_VIEWPORT) {
        std::memcpy(data, viewport, sizeof viewport);
        return;
    }
    *data = 0;
}
void glGetBooleanv(GLenum, GLboolean* data) {
    *data = GL_FALSE;
}
void glGetFloatv(GLenum, GLfloat* data) {
    *data = 0.0f;
}
// The hidden extensions are not applied to this fixed list: glGetString returns it before it gets
// to the filter.
const GLubyte* glGetString(GLenum name) {
    static const char* const extensions = "GL_OES_vertex_array_object GL_OES_mapbuffer";
    return reinterpret_cast<const GLubyte*>(name == GL_EXTENSIONS ? extensions
                                            : name == GL_VERSION  ? "OpenGL ES 2.0 (recording)"
                                                                  : "recording");
}
GLenum glCheckFramebufferStatus(GLenum) {
    return GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace fake

// Rebuilds the space-separated list without the hidden names: with "B" hidden, "A B C" becomes "A
// C". Whole names are compared, so hiding a name leaves longer ones that begin with it. A null
// list, or nothing hidden, gives the library's own pointer back.
const GLubyte* withoutHiddenExtensions(const GLubyte* list) {
    if (!list || hiddenExtensions.empty()) return list;
    filteredExtensions.clear();
    const char* p = reinterpret_cast<const char*>(list);
    while (*p) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        // Reached when only spaces were left, so that a trailing space adds no empty name.
        if (end == p) break;
        const std::string name(p, end);
        if (!hiddenExtensions.count(name)) {
            if (!filteredExtensions.empty()) filteredExtensions += ' ';
            filteredExtensions += name;
        }
        p = end;
    }
    return reinterpret_cast<const GLubyte*>(filteredExtensions.c_str());
}

// Extension functions: the real ones as eglGetProcAddress gave them.
PFNGLGENVERTEXARRAYSOESPROC realGenVertexArrays = nullptr;
// Like its neighbours, null until eglGetProcAddress has been asked for the name. Outside
// recording, the counting form calls through it without a check.
PFNGLBINDVERTEXARRAYOESPROC realBindVertexArray = nullptr;
PFNGLDELETEVERTEXARRAYSOESPROC realDeleteVertexArrays = nullptr;
PFNGLISVERTEXARRAYOESPROC realIsVertexArray = nullptr;
PFNGLMAPBUFFEROESPROC realMapBuffer = nullptr;
PFNGLUNMAPBUFFEROESPROC realUnmapBuffer = nullptr;
PFNGLDISCARDFRAMEBUFFEREXTPROC realDiscardFramebuffer = nullptr;

// One block of 4 << 20 = 4,194,304 bytes, made on first use and handed out for every recorded
// mapping. Mappings therefore overlap, and a caller must write no more than that.
std::vector<unsigned char>& scratchMapping() {
    static std::vector<unsigned char> scratch(4 << 20);
    return scratch;
}

void GL_APIENTRY countedGenVertexArrays(GLsizei n, GLuint* arrays) {
    ++counts[k_glGenVertexArraysOES];
    if (recording) return fake::fillNames(n, arrays);
    realGenVertexArrays(n, arrays);
}
void GL_APIENTRY countedBindVertexArray(GLuint array) {
    ++counts[k_glBindVertexArrayOES];
    if (!recording) realBindVertexArray(array);
}
void GL_APIENTRY countedDeleteVertexArrays(GLsizei n, const GLuint* arrays) {
    ++counts[k_glDeleteVertexArraysOES];
    if (!recording) realDeleteVertexArrays(n, arrays);
}
GLboolean GL_APIENTRY countedIsVertexArray(GLuint array) {
    ++counts[k_glIsVertexArrayOES];
    return recording ? GL_FALSE : realIsVertexArray(array);
}
// The failure switch is tested before the mode, so a mapping can be made to fail both while
// recording and on real GL. The failed call still counts.
void* GL_APIENTRY countedMapBuffer(GLenum target, GLenum access) {
    ++counts[k_glMapBufferOES];
    if (mapBufferFails) return nullptr;
    if (recording) return scratchMapping().data();
    return realMapBuffer(target, access);
}
GLboolean GL_APIENTRY countedUnmapBuffer(GLenum target) {
    ++counts[k_glUnmapBufferOES];
    return recording ? GL_TRUE : realUnmapBuffer(target);
}
void GL_APIENTRY countedDiscardFramebuffer(GLenum target, GLsizei numAttachments, const GLenum* attachments) {
    ++counts[k_glDiscardFramebufferEXT];
    if (!recording) realDiscardFramebuffer(target, numAttachments, attachments);
}

}  // namespace

// An unknown name gives 0, the same as an entry point that was never called; knows() tells the two
// apart.
uint64_t GLInterposer::calls(const char* entryPoint) {
    const int index = findEntry(entryPoint);
    return index < 0 ? 0 : counts[index];
}

bool GLInterposer::knows(const char* entryPoint) {
    return findEntry(entryPoint) >= 0;
}

// Entry points without a call are included with 0, which lets GLCallCounter look up each name of
// one snapshot in another.
std::map<std::string, uint64_t> GLInterposer::allCalls() {
    std::map<std::string, uint64_t> all;
    for (int i = 0; i < kEntryCount; ++i) all[kEntryNames[i]] = counts[i];
    return all;
}

void GLInterposer::setRecording(bool value) {
    recording = value;
}
bool GLInterposer::isRecording() {
    return recording;
}
void GLInterposer::setMapBufferFails(bool fails) {
    mapBufferFails = fails;
}
void GLInterposer::setCompileFails(bool fails) {
    compileFails = fails;
}
void GLInterposer::setUnknownQuery(unsigned int pname) {
    unknownQuery = pname;
}
void GLInterposer::hideExtension(const std::string& name) {
    hiddenExtensions.insert(name);
}
void GLInterposer::showAllExtensions() {
    hiddenExtensions.clear();
}

// Recording mode is left as it is: a test that needs real GL also has to call setRecording(false).
void GLInterposer::resetSwitches() {
    mapBufferFails = false;
    compileFails = false;
    unknownQuery = 0;
    hiddenExtensions.clear();
}

// Stops the program on an unknown name, since a misspelt one would otherwise read as 0 and let a
// check for "no calls" pass.
uint64_t GLCallCounter::operator[](const char* entryPoint) const {
    if (!GLInterposer::knows(entryPoint)) {
        std::fprintf(stderr, "GL call counter: %s is not an interposed entry point\n", entryPoint);
        std::abort();
    }
    const auto started = _start.find(entryPoint);
    return GLInterposer::calls(entryPoint) - (started == _start.end() ? 0 : started->second);
}

// at() finds every name because the constructor fills _start from the same table. If glClear stood
// at 5 in the snapshot and is at 8 now, it adds 3.
uint64_t GLCallCounter::total() const {
    uint64_t sum = 0;
    for (const auto& entry : GLInterposer::allCalls()) sum += entry.second - _start.at(entry.first);
    return sum;
}

// The map sorts by name, so the text does not depend on the order of the calls and can be compared
// directly.
std::string GLCallCounter::describe() const {
    std::string text;
    for (const auto& entry : GLInterposer::allCalls()) {
        const uint64_t n = entry.second - _start.at(entry.first);
        if (!n) continue;
        if (!text.empty()) text += ", ";
        text += entry.first + " " + std::to_string(n);
    }
    return text.empty() ? "no GL call" : text;
}

}  // namespace ember::test

// The interposed entry points.
#define GL_ENTRY(ret, name, params, args)                                                 \
    extern "C" GL_APICALL ret GL_APIENTRY name params {                                   \
        ++ember::test::counts[ember::test::k_##name];                                     \
        if (ember::test::recording) return ember::test::zeroOf<ret>();                    \
        static const auto realEntry = ember::test::real<ret(GL_APIENTRY*) params>(#name); \
        return realEntry args;                                                            \
    }
// Differs from GL_ENTRY in its recording answer, which comes from the function of the same name in
// fake. In both, realEntry is a static behind the recording test: the real function is looked up
// on the first forwarded call, and a run that only records never needs it.
#define GL_ENTRY_FAKED(ret, name, params, args)                                           \
    extern "C" GL_APICALL ret GL_APIENTRY name params {                                   \
        ++ember::test::counts[ember::test::k_##name];                                     \
        if (ember::test::recording) return ember::test::fake::name args;                  \
        static const auto realEntry = ember::test::real<ret(GL_APIENTRY*) params>(#name); \
        return realEntry args;                                                            \
    }
// Expands to nothing, since these entry points are written out below. They still have an index and
// a name from the earlier expansions.
#define GL_ENTRY_CUSTOM(ret, name, params, args)
#include "tests/support/GLEntryPoints.inc"
#undef GL_ENTRY
#undef GL_ENTRY_FAKED
#undef GL_ENTRY_CUSTOM

extern "C" GL_APICALL const GLubyte* GL_APIENTRY glGetString(GLenum name) {
    ++ember::test::counts[ember::test::k_glGetString];
    if (ember::test::recording) return ember::test::fake::glGetString(name);
    static const auto realEntry = ember::test::real<const GLubyte*(GL_APIENTRY*)(GLenum)>("glGetString");
    const GLubyte* answer = realEntry(name);
    return name == GL_EXTENSIONS ? ember::test::withoutHiddenExtensions(answer) : answer;
}

extern "C" GL_APICALL void GL_APIENTRY glGetIntegerv(GLenum pname, GLint* data) {
    ++ember::test::counts[ember::test::k_glGetIntegerv];
    if (ember::test::recording) return ember::test::fake::glGetIntegerv(pname, data);
    static const auto realEntry = ember::test::real<void(GL_APIENTRY*)(GLenum, GLint*)>("glGetIntegerv");
    // An enumerant no context knows, so that GL itself reports the invalid enum.
    realEntry(pname == ember::test::unknownQuery ? GLenum(0xFFFF) : pname, data);
}

// The real query runs first and its answer is then overwritten. GL may have compiled the shader
// well; only the reported status changes.
extern "C" GL_APICALL void GL_APIENTRY glGetShaderiv(GLuint shader, GLenum pname, GLint* params) {
    ++ember::test::counts[ember::test::k_glGetShaderiv];
    if (ember::test::recording) return ember::test::fake::glGetShaderiv(shader, pname, params);
    static const auto realEntry =
        ember::test::real<void(GL_APIENTRY*)(GLuint, GLenum, GLint*)>("glGetShaderiv");
    realEntry(shader, pname, params);
    if (pname == GL_COMPILE_STATUS && ember::test::compileFails) *params = GL_FALSE;
}

// Extension functions come from eglGetProcAddress: the counting forms are handed out instead.
extern "C" EGLAPI __eglMustCastToProperFunctionPointerType EGLAPIENTRY
eglGetProcAddress(const char* procname) {
    using Lookup = __eglMustCastToProperFunctionPointerType(EGLAPIENTRY*)(const char*);
    static const auto realLookup = ember::test::real<Lookup>("eglGetProcAddress");
    using namespace ember::test;
    // Stores the real function in its slot and returns the counting form. Without a real function
    // the caller gets null, as from a driver that lacks the extension, except while recording,
    // when the counting form does not use the slot.
    const auto take = [&](auto& slot, auto counted) -> __eglMustCastToProperFunctionPointerType {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(realLookup(procname));
        if (!slot && !recording) return nullptr;
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(counted);
    };
    // Has to come before the comparisons, since strcmp must not be given null.
    if (!procname) return realLookup(procname);
    if (!std::strcmp(procname, "glGenVertexArraysOES"))
        return take(realGenVertexArrays, &countedGenVertexArrays);
    if (!std::strcmp(procname, "glBindVertexArrayOES"))
        return take(realBindVertexArray, &countedBindVertexArray);
    if (!std::strcmp(procname, "glDeleteVertexArraysOES"))
        return take(realDeleteVertexArrays, &countedDeleteVertexArrays);
    if (!std::strcmp(procname, "glIsVertexArrayOES")) return take(realIsVertexArray, &countedIsVertexArray);
    if (!std::strcmp(procname, "glMapBufferOES")) return take(realMapBuffer, &countedMapBuffer);
    if (!std::strcmp(procname, "glUnmapBufferOES")) return take(realUnmapBuffer, &countedUnmapBuffer);
    if (!std::strcmp(procname, "glDiscardFramebufferEXT"))
        return take(realDiscardFramebuffer, &countedDiscardFramebuffer);
    // Any other name gets the real library's answer, and calls through that pointer are not
    // counted.
    return realLookup(procname);
}
