/*
 * Runs the text commands of a debugging console that clients reach over sockets. The constructor
 * fills a table of handlers by name, runCommand picks one, and the handler gets the client's
 * socket and its arguments. Handlers that touch engine objects pass a lambda to performInMainLoop,
 * so their replies go out later than the handler's return; the others answer at once on the
 * calling thread. Log lines take a separate path: log stores them under a mutex while forwarding
 * is on, and takeForwardedLines hands them over. Upload differs from the rest in reading its
 * arguments from the socket itself.
 */
#include "ember/loop/Console.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "ember/core/Base64.h"
#include "ember/core/CLocale.h"
#include "ember/core/Configuration.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/Scheduler.h"
#include "ember/core/StringUtils.h"
#include "ember/core/Version.h"
#include "ember/loop/Director.h"
#include "ember/loop/GLView.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"

namespace ember {

namespace {

// Sent with sizeof minus 1, so the terminating zero stays off the wire, unlike the texts further
// down.
constexpr char kDirectorHelp[] =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";

constexpr char kTouchHelp[] =
    "available touch directives:\n"
    "\ttap x y: simulate touch tap at (x,y)\n"
    "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";

constexpr char kTouchInvalid[] = "touch: invalid arguments.\n";
constexpr char kResolutionInvalid[] = "resolution: invalid arguments.\n";
// A format for sendFormatted, not a finished text: its one %s takes the argument that was refused.
constexpr char kUnsupportedFlush[] = "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing";

// Sent with their terminating zero byte, as clients of this console expect.
constexpr char kHelpHeader[] = "\nAvailable commands:\n";
constexpr char kUploadBadName[] = "upload: invalid file name!\n";
constexpr char kUploadCannotCreate[] = "can't create file!\n";
constexpr char kUploadTooLarge[] = "upload: file too large!\n";
constexpr char kUploadCannotWrite[] = "can't write file!\n";

// Bytes a file name may not hold: they would leave the writable folder or confuse a shell.
bool isForbiddenNameByte(char c) {
    // strchr also finds the terminator of the set, so a zero byte counts as forbidden in both
    // tests.
    return std::strchr(":/\\?%*<>\"|\r\n\t", c) != nullptr || c == '\0';
}

// The whole word is one finite number, with no white space in front.
bool isWholeNumber(const std::string& word) {
    // strtod skips leading white space by itself, so a word that starts with some has to be
    // refused before the call.
    if (word.empty() || std::isspace(static_cast<unsigned char>(word[0]))) return false;
    char* end = nullptr;
    locale_t c = cLocale();
    // Plain strtod follows the process locale, where the decimal point may be a comma; it is the
    // fallback when cLocale gives no locale.
    const double value = c ? strtod_l(word.c_str(), &end, c) : std::strtod(word.c_str(), &end);
    // The end pointer must reach the last byte: "12px" stops at the p and is refused. isfinite
    // turns away "inf", "nan" and overflowing input such as "1e999".
    return end == word.c_str() + word.size() && std::isfinite(value);
}

// Split at every single space; empty words are kept.
std::vector<std::string> splitWords(const std::string& text) {
    // "tap 1 2" gives three words, while "tap  1" with two spaces gives "tap", an empty word and
    // "1". Empty text gives one empty word, so the result has at least one element and
    // commandTouch can call front() on it.
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        const size_t space = text.find(' ', start);
        words.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return words;
}

// One byte from the socket; false when the connection ended or failed.
bool readByte(int socket, char* byte) {
    while (true) {
        // Asking for a single byte leaves whatever follows in the socket, so a reader can stop
        // exactly at a space or newline. A result of 0 means the peer closed the connection; an
        // interrupted call is repeated.
        const ssize_t n = ::recv(socket, byte, 1, 0);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// Reads and drops the rest of the line, so that it is not taken for a command.
void skipLine(int socket) {
    char byte = 0;
    // The newline itself is consumed too. Calling this after the newline has been read would
    // swallow the next command, so callers check for that first.
    while (readByte(socket, &byte) && byte != '\n') {
    }
}

const char* onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

Console::Console(Director* director) : _director(director), _touchIds(static_cast<unsigned>(std::time(nullptr))) {
    // The set must be emptied before addClient puts the first socket in it, as FD_SET changes a
    // single bit and leaves the others as they are.
    FD_ZERO(&_readSet);
    addCommand("allocator", "Display allocator diagnostics for all allocators", &Console::commandAllocator);
    addCommand("config", "Print the Configuration object", &Console::commandConfig);
    addCommand("debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
               &Console::commandDebugMessage);
    addCommand("director", "director commands, type -h or [director help] to list supported directives",
               &Console::commandDirector);
    addCommand("exit", "Close connection to the console", &Console::commandExit);
    addCommand("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ", &Console::commandFileUtils);
    addCommand("fps", "Turn on / off the FPS. Args: [on | off] ", &Console::commandFps);
    addCommand("help", "Print this message", &Console::commandHelp);
    addCommand("projection", "Change or print the current projection. Args: [2d | 3d]",
               &Console::commandProjection);
    addCommand("resolution",
               "Change or print the window resolution. Args: [width height resolution_policy | ]",
               &Console::commandResolution);
    addCommand("scenegraph", "Print the scene graph", &Console::commandSceneGraph);
    addCommand("texture", "Flush or print the TextureCache info. Args: [flush | ] ", &Console::commandTextures);
    addCommand("touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
               &Console::commandTouch);
    addCommand("upload", "upload file. Args: [filename base64_encoded_data]", &Console::commandUpload);
    addCommand("version", "print version string ", &Console::commandVersion);
}

Console::~Console() {
    // The thread is told to stop and joined before the sockets are closed. Otherwise it could go
    // on using a descriptor number that the system has already given to something else.
    if (_running) {
        _endThread = true;
        if (_thread.joinable()) _thread.join();
    }
    for (int socket : _clientSockets) ::close(socket);
    if (_listenSocket >= 0) ::close(_listenSocket);
}

void Console::addCommand(const std::string& name, const std::string& help,
                         void (Console::*handler)(int, const std::string&)) {
    // Adding a name a second time replaces the earlier entry. The lambda binds the member function
    // to this object, so the table holds plain callables and runCommand needs no knowledge of the
    // handlers.
    _commands[name] = Command{name, help, [this, handler](int socket, const std::string& args) {
                                  (this->*handler)(socket, args);
                              }};
}

bool Console::runCommand(int socket, const std::string& name, const std::string& args) {
    // The handler runs on the calling thread. For an unknown name nothing is sent; the false
    // result leaves the answer to the caller.
    auto it = _commands.find(name);
    if (it == _commands.end()) return false;
    it->second.handler(socket, args);
    return true;
}

void Console::addClient(int socket) {
    // FD_SET with a number outside 0 to FD_SETSIZE - 1 would write beyond the set. Such a socket
    // is neither stored nor closed here.
    if (socket < 0 || socket >= FD_SETSIZE) return;
    _clientSockets.push_back(socket);
    FD_SET(socket, &_readSet);
}

// ---- Log forwarding ----

void Console::log(const char* line) {
    // The flag is tested before the lock is taken, so logging costs no locking while forwarding is
    // off.
    if (!_forwarding.load() || !line) return;
    std::lock_guard<std::mutex> lock(_forwardingMutex);
    _forwardedLines.emplace_back(line);
}

std::vector<std::string> Console::takeForwardedLines() {
    std::lock_guard<std::mutex> lock(_forwardingMutex);
    // Swapping with an empty vector keeps the lock short and empties the store, so a line is
    // handed out once and can be sent without blocking threads that log.
    std::vector<std::string> lines;
    lines.swap(_forwardedLines);
    return lines;
}

// ---- Sending ----

void Console::sendBytes(int socket, const void* bytes, size_t length) {
    const char* cursor = static_cast<const char*>(bytes);
    while (length > 0) {
        // send may take fewer bytes than offered, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL makes a connection closed by the peer an error result instead of a SIGPIPE,
        // which would end the process by default. On an error other than an interruption the rest
        // is dropped and the caller is not told.
        const ssize_t n = ::send(socket, cursor, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        cursor += n;
        length -= static_cast<size_t>(n);
    }
}

void Console::sendText(int socket, const std::string& text) { sendBytes(socket, text.data(), text.size()); }

void Console::sendFormatted(int socket, const char* format, ...) {
    char buffer[SEND_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0) return;
    // vsnprintf returns the length the full text would have had, which can exceed the buffer.
    // Taking the smaller value cuts long text at the buffer's size less one and leaves out the
    // terminating zero. Text of unlimited length has to go through sendText.
    sendBytes(socket, buffer, std::min(static_cast<size_t>(written), sizeof(buffer) - 1));
}

void Console::performInMainLoop(const std::function<void()>& function) {
    // Without a director or scheduler the function is dropped. The handlers rely on this: they
    // copy _director without testing it, and their lambdas, which use the pointer, are queued when
    // it is not null. A lambda that captures this needs the Console to exist until it has run.
    if (_director && _director->getScheduler()) _director->getScheduler()->performInMainLoop(function);
}

// ---- Commands ----

void Console::commandAllocator(int socket, const std::string&) {
    sendText(socket,
             "allocator diagnostics not available. EM_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in emConfig");
}

void Console::commandConfig(int socket, const std::string&) {
    performInMainLoop([this, socket] {
        sendText(socket, Configuration::getInstance()->getInfo());
        // The prompt is sent inside the lambda because the handler has returned by then; sent from
        // the handler, it could arrive ahead of the report.
        sendText(socket, PROMPT);
    });
}

void Console::commandDebugMessage(int socket, const std::string& args) {
    // Any other argument, none included, reports the state and leaves it unchanged. The flag is
    // set directly, without the main loop, because log reads it from other threads through load().
    if (args == "on" || args == "off") {
        _forwarding = args == "on";
    } else {
        sendFormatted(socket, "Debug message is: %s\n", onOff(_forwarding.load()));
    }
}

void Console::commandDirector(int socket, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendBytes(socket, kDirectorHelp, sizeof(kDirectorHelp) - 1);
        return;
    }
    // The local copy lets the lambdas capture the director alone, without this. A directive that
    // matches no branch below is ignored without a reply.
    Director* director = _director;
    if (args == "pause") {
        performInMainLoop([director] { director->pause(); });
    } else if (args == "resume") {
        performInMainLoop([director] { director->resume(); });
    } else if (args == "stop") {
        performInMainLoop([director] { director->stopAnimation(); });
    } else if (args == "start") {
        performInMainLoop([director] { director->startAnimation(); });
    } else if (args == "end") {
        performInMainLoop([director] { director->end(); });
    }
}

void Console::commandExit(int socket, const std::string&) {
    // The socket leaves the set before it is closed: select fails on a closed descriptor, and the
    // number may soon belong to another file. The range test is the one in addClient. Since the
    // socket is also erased from _clientSockets, code that loops over that container must not keep
    // iterators across this command.
    if (socket >= 0 && socket < FD_SETSIZE) FD_CLR(socket, &_readSet);
    _clientSockets.erase(std::remove(_clientSockets.begin(), _clientSockets.end(), socket), _clientSockets.end());
    ::close(socket);
}

void Console::commandFileUtils(int socket, const std::string& args) {
    if (args == "flush") {
        performInMainLoop([] {
            if (FileUtils* files = FileUtils::getInstance()) files->purgeFullPathCache();
        });
    } else if (args.empty()) {
        performInMainLoop([this, socket] { sendFileUtilsReport(socket); });
    } else {
        sendFormatted(socket, kUnsupportedFlush, args.c_str());
    }
}

void Console::commandFps(int socket, const std::string& args) {
    Director* director = _director;
    if (args == "on" || args == "off") {
        const bool on = args == "on";
        performInMainLoop([director, on] { director->setDisplayStats(on); });
    } else {
        // The flag belongs to the main thread: it is read there.
        performInMainLoop([this, director, socket] {
            sendFormatted(socket, "FPS is: %s\n", onOff(director->isDisplayStats()));
        });
    }
}

void Console::commandHelp(int socket, const std::string&) {
    sendBytes(socket, kHelpHeader, sizeof(kHelpHeader));
    for (const auto& entry : _commands) {
        const Command& command = entry.second;
        // Lines up the help texts, counting tab stops of eight columns after the leading tab.
        // "fps" has 3 / 8 = 0 and gets three tabs, "director" has 8 / 8 = 1 and gets two; both
        // texts start at column 32. A name of 32 or more bytes would make the count negative,
        // which as a string length would be enormous, hence the max with 0.
        const int tabs = 3 - static_cast<int>(command.name.size() / 8);
        sendFormatted(socket, "\t%s%s%s\n", command.name.c_str(), std::string(std::max(tabs, 0), '\t').c_str(),
                      command.help.c_str());
    }
}

void Console::commandProjection(int socket, const std::string& args) {
    Director* director = _director;
    if (args == "2d") {
        performInMainLoop([director] { director->setProjection(Director::Projection::TWO_D); });
    } else if (args == "3d") {
        performInMainLoop([director] { director->setProjection(Director::Projection::THREE_D); });
    } else if (args.empty()) {
        performInMainLoop([this, director, socket] {
            // Stays in place for a value outside the three cases.
            const char* name = "unknown";
            switch (director->getProjection()) {
                case Director::Projection::TWO_D: name = "2d"; break;
                case Director::Projection::THREE_D: name = "3d"; break;
                case Director::Projection::CUSTOM: name = "custom"; break;
            }
            sendFormatted(socket, "Current projection: %s\n", name);
        });
    } else {
        sendFormatted(socket, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

void Console::commandResolution(int socket, const std::string& args) {
    Director* director = _director;
    if (args.empty()) {
        // The view may be changing on the main thread: read it there.
        performInMainLoop([this, director, socket] {
            const Size points = director->getWinSize();
            const float scale = director->getContentScaleFactor();
            GLView* view = director->getOpenGLView();
            // Without a view the design size, policy and visible rectangle are reported as zeros.
            // The pixel size is points times scale: 480 x 320 points at scale 2 print as 960 x 640
            // pixels.
            const Size design = view ? view->getDesignResolutionSize() : Size::ZERO;
            const int policy = view ? static_cast<int>(view->getResolutionPolicy()) : 0;
            const Rect visible = view ? view->getVisibleRect() : Rect();
            sendFormatted(socket,
                          "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                          "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                          static_cast<int>(points.width), static_cast<int>(points.height),
                          static_cast<int>(points.width * scale), static_cast<int>(points.height * scale),
                          static_cast<int>(design.width), static_cast<int>(design.height), policy,
                          static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                          static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
        });
        return;
    }

    // Three integers: a positive width and height and one of the five policies.
    long values[3];
    const char* cursor = args.c_str();
    for (long& value : values) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // make a good number look bad.
        errno = 0;
        value = std::strtol(cursor, &end, 10);
        // An unmoved end pointer means no digits were found: "960 640" fails on the third value,
        // and "12.5 3 1" on the second, where ".5" is left. strtol skips the white space between
        // the numbers itself.
        if (end == cursor || errno == ERANGE) {
            sendText(socket, kResolutionInvalid);
            return;
        }
        cursor = end;
    }
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n') ++cursor;
    // White space after the third number is allowed, other text is not. Sides of 65536 still pass
    // and 65537 is refused; the policy is checked against the enum's last value here so that the
    // cast below yields a real one.
    constexpr long kMaxSide = 1 << 16;
    if (*cursor != '\0' || values[0] <= 0 || values[1] <= 0 || values[0] > kMaxSide || values[1] > kMaxSide ||
        values[2] < 0 || values[2] > static_cast<long>(GLView::ResolutionPolicy::FIXED_WIDTH)) {
        sendText(socket, kResolutionInvalid);
        return;
    }
    // Whole numbers up to 65536 are exact in a float, so the conversion loses nothing.
    const float width = static_cast<float>(values[0]);
    const float height = static_cast<float>(values[1]);
    const auto policy = static_cast<GLView::ResolutionPolicy>(values[2]);
    performInMainLoop([director, width, height, policy] {
        // The view is fetched when the lambda runs, not when it is queued, so a view replaced or
        // removed in between is not used.
        if (GLView* view = director->getOpenGLView()) view->setDesignResolutionSize(width, height, policy);
    });
}

void Console::commandSceneGraph(int socket, const std::string&) {
    performInMainLoop([this, socket] { sendSceneGraphReport(socket); });
}

void Console::commandTextures(int socket, const std::string& args) {
    Director* director = _director;
    if (args == "flush") {
        performInMainLoop([director] {
            if (TextureCache* cache = director->getTextureCache()) cache->removeAllTextures();
        });
    } else if (args.empty()) {
        performInMainLoop([this, director, socket] {
            TextureCache* cache = director->getTextureCache();
            // Without a texture cache the report is empty, but the prompt still follows.
            sendText(socket, cache ? cache->dumpDebugInfo() : std::string());
            sendText(socket, PROMPT);
        });
    } else {
        sendFormatted(socket, kUnsupportedFlush, args.c_str());
    }
}

void Console::commandVersion(int socket, const std::string&) { sendFormatted(socket, "%s\n", emberVersion()); }

// ---- Touch simulation ----

void Console::commandTouch(int socket, const std::string& args) {
    const std::vector<std::string> words = splitWords(args);
    const std::string& directive = words.front();
    if (directive == "help" || directive == "-h") {
        sendBytes(socket, kTouchHelp, sizeof(kTouchHelp) - 1);
        return;
    }
    // Other directives end here without a reply, so the code below has just tap and swipe to tell
    // apart.
    if (directive != "tap" && directive != "swipe") return;

    // The directive counts as a word: tap has two coordinates, swipe four. As empty words are
    // kept, "tap 10  20" with two spaces has four words and is refused.
    const size_t expected = directive == "tap" ? 3 : 5;
    bool valid = words.size() == expected;
    for (size_t i = 1; valid && i < words.size(); ++i) valid = isWholeNumber(words[i]);
    if (!valid) {
        sendBytes(socket, kTouchInvalid, sizeof(kTouchInvalid) - 1);
        return;
    }

    float v[4] = {};
    // The word count was checked above and is 3 or 5, so the index into v is at most 3.
    for (size_t i = 1; i < words.size(); ++i) v[i - 1] = static_cast<float>(atofTrimmed(words[i].c_str()));
    if (directive == "tap") {
        simulateTap(v[0], v[1]);
    } else {
        simulateSwipe(v[0], v[1], v[2], v[3]);
    }
}

int Console::nextTouchId() {
    // Clearing the top bit keeps the id from being negative. A gesture draws its id once, before
    // anything is queued, and passes it to all its events, which is what ties them together as one
    // touch.
    _touchId = static_cast<int>(_touchIds() & 0x7fffffff);
    return _touchId;
}

namespace {

enum class TouchPhase { BEGIN, MOVE, END };

void sendTouch(Director* director, TouchPhase phase, int id, float x, float y) {
    // Runs in the main loop and looks up the view for each event; with no view the event is
    // dropped. The view's handlers take parallel arrays, here of length one.
    GLView* view = director->getOpenGLView();
    if (!view) return;
    intptr_t ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    switch (phase) {
        case TouchPhase::BEGIN: view->handleTouchesBegin(1, ids, xs, ys); break;
        case TouchPhase::MOVE: view->handleTouchesMove(1, ids, xs, ys); break;
        case TouchPhase::END: view->handleTouchesEnd(1, ids, xs, ys); break;
    }
}

}  // namespace

void Console::simulateTap(float x, float y) {
    Director* director = _director;
    const int id = nextTouchId();
    // Both events sit in one queued function, so no other queued function can run between the
    // press and the release.
    performInMainLoop([director, id, x, y] {
        sendTouch(director, TouchPhase::BEGIN, id, x, y);
        sendTouch(director, TouchPhase::END, id, x, y);
    });
}

void Console::simulateSwipe(float x1, float y1, float x2, float y2) {
    Director* director = _director;
    const int id = nextTouchId();
    // The events of a swipe are queued one by one, so the gesture depends on the scheduler running
    // them in the order they were added.
    performInMainLoop([director, id, x1, y1] { sendTouch(director, TouchPhase::BEGIN, id, x1, y1); });

    // One move per unit along the longer axis, on the straight line between the two points; a swipe
    // longer than the cap takes proportionally longer steps.
    const float major = std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
    // The end point gets its own event, so it is not counted as a move: a length of 10 gives 9
    // moves, 10.5 gives 10, and 1 or less gives none. The count stays a double until it has been
    // capped, since a very long swipe would not fit an int.
    const double units = major > 1.0f ? std::ceil(static_cast<double>(major)) - 1.0 : 0.0;
    const int moves = static_cast<int>(std::min(units, static_cast<double>(MAX_SWIPE_MOVES)));
    // When capped, the moves split the length evenly. Were the cap 4, a length of 10 would get a
    // step of 10 / 5 = 2, with moves at 2, 4, 6 and 8 and the end at 10.
    const float step = moves < units ? major / static_cast<float>(moves + 1) : 1.0f;
    for (int k = 1; k <= moves; ++k) {
        // The division is sound because there are moves only when major is above 1. From (0,0) to
        // (10,5), k = 3 gives t = 0.3 and the point (3, 1.5).
        const float t = static_cast<float>(k) * step / major;
        const float x = x1 + (x2 - x1) * t;
        const float y = y1 + (y2 - y1) * t;
        performInMainLoop([director, id, x, y] { sendTouch(director, TouchPhase::MOVE, id, x, y); });
    }
    // Uses the given end point rather than a computed one, so rounding in the steps does not shift
    // where the swipe ends.
    performInMainLoop([director, id, x2, y2] { sendTouch(director, TouchPhase::END, id, x2, y2); });
}

// ---- Upload ----

bool Console::readUploadName(int socket, std::string* name) {
    char byte = 0;
    while (true) {
        if (!readByte(socket, &byte)) return false;
        // The space that ends the name is consumed, leaving the first byte of the data next in the
        // socket.
        if (byte == ' ') break;
        if (isForbiddenNameByte(byte)) {
            // A newline is itself a forbidden byte, so a line with a name but no data fails here.
            // Its end has then already been read, and skipping further would eat the next command.
            if (byte != '\n') skipLine(socket);
            return false;
        }
        // A name of exactly MAX_UPLOAD_NAME bytes is accepted if a space follows; one more byte
        // refuses it.
        if (name->size() == MAX_UPLOAD_NAME) {
            skipLine(socket);
            return false;
        }
        name->push_back(byte);
    }
    // "." and ".." contain no forbidden byte but name directories, so they need a test of their
    // own. The name is empty when the first byte read is a space.
    if (name->empty() || *name == "." || *name == "..") {
        skipLine(socket);
        return false;
    }
    return true;
}

void Console::commandUpload(int socket, const std::string&) {
    // The arguments parameter is ignored: name and data are read from the socket, so the caller
    // must leave everything after the command word unread.
    std::string name;
    if (!readUploadName(socket, &name)) {
        // The namespace is needed because inside this class a plain log would find Console::log,
        // which takes a single line and no format arguments.
        ember::log("Console::commandUpload: invalid file name");
        sendBytes(socket, kUploadBadName, sizeof(kUploadBadName));
        return;
    }

    // Asked for on the first upload and then kept, so a later change of the writable path has no
    // effect on uploads.
    if (_writablePath.empty()) {
        if (FileUtils* files = FileUtils::getInstance()) _writablePath = files->getWritablePath();
    }
    // No separator is added, so the writable path has to end with one.
    const std::string path = _writablePath + name;
    // Never replaces a file, nor follows a link planted under the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // After a successful fdopen the stream owns the descriptor, and writeUploadData closes both
    // with fclose. If fdopen fails, the descriptor is still open and is closed below.
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0) ::close(fd);
        ember::log("Console::commandUpload: cannot create %s: %s", path.c_str(), std::strerror(errno));
        skipLine(socket);
        sendBytes(socket, kUploadCannotCreate, sizeof(kUploadCannotCreate));
        return;
    }
    // On failure the stream is already closed and a partial file may remain. Removing it cannot
    // hit an older file, since O_EXCL guarantees that this call created it.
    if (!writeUploadData(socket, file, path)) {
        ::unlink(path.c_str());
    }
}

bool Console::writeUploadData(int socket, std::FILE* file, const std::string& path) {
    size_t total = 0;
    const char* failure = nullptr;
    while (!failure) {
        unsigned char group[4];
        size_t count = 0;
        char byte = 0;
        while (count < 4 && readByte(socket, &byte) && byte != '\n') group[count++] = static_cast<unsigned char>(byte);
        // The newline or the end of the connection finishes the data. One to three characters left
        // over from an incomplete group are not decoded.
        if (count < 4) break;

        unsigned char* decoded = nullptr;
        // Each group is decoded by itself, so memory use does not grow with the file. Four Base64
        // characters carry up to three bytes: "TWFu" stands for "Man".
        const int length = Base64Utils(group, 4, &decoded);
        if (length > 0) {
            // Checked before writing, so the file does not pass the limit. With a limit of 10 and
            // 9 bytes written, one more byte fits, while a group of three would make 12 and is
            // refused.
            if (total + static_cast<size_t>(length) > _maxUploadSize) {
                failure = kUploadTooLarge;
            } else if (std::fwrite(decoded, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
                failure = kUploadCannotWrite;
            }
            total += static_cast<size_t>(length);
        }
        // The decoder's buffer is released in every round, whether or not the write succeeded;
        // free accepts null.
        std::free(decoded);
        // The four characters just read held no newline, so the rest of the line is still waiting
        // and has to be dropped.
        if (failure) skipLine(socket);
    }
    // fclose writes out what is still buffered, so a full disk may show up only at this point. An
    // earlier failure keeps its own message.
    if (std::fclose(file) != 0 && !failure) failure = kUploadCannotWrite;
    if (!failure) return true;

    // Comparing pointers is enough, as failure points at one of the constants themselves. For the
    // same reason the length below comes from strlen plus one for the zero: sizeof would give the
    // size of the pointer.
    ember::log("Console::commandUpload: %s not written: %s", path.c_str(),
               failure == kUploadTooLarge ? "larger than the upload limit" : std::strerror(errno));
    sendBytes(socket, failure, std::strlen(failure) + 1);
    return false;
}

// ---- Reports ----

void Console::sendFileUtilsReport(int socket) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) {
        sendText(socket, PROMPT);
        return;
    }
    sendText(socket, "\nSearch Paths:\n");
    for (const std::string& path : files->getSearchPaths()) sendFormatted(socket, "%s\n", path.c_str());
    sendText(socket, "\nResolution Order:\n");
    for (const std::string& order : files->getResolutionOrder()) sendFormatted(socket, "%s\n", order.c_str());
    sendText(socket, "\nWritable Path:\n");
    sendFormatted(socket, "%s\n", files->getWritablePath().c_str());
    sendText(socket, "\nFull Path Cache:\n");
    // By name, so that the report reads the same each time.
    std::vector<std::pair<std::string, std::string>> entries(files->getFullPathCache().begin(),
                                                             files->getFullPathCache().end());
    // Pairs compare by their first member and then by the second, so the order is that of the
    // names.
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) sendFormatted(socket, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    sendText(socket, PROMPT);
}

void Console::sendSceneGraphReport(int socket) {
    sendText(socket, "\n");
    // With no director or no running scene the report still goes out, with a total of 0.
    Scene* scene = _director ? _director->getRunningScene() : nullptr;
    const int total = scene ? sendNodeTree(socket, scene, 0) : 0;
    sendFormatted(socket, "Total Nodes: %d\n", total);
    sendText(socket, PROMPT);
}

int Console::sendNodeTree(int socket, Node* node, int depth) {
    // Prints a node before its children, with one dash per level. A scene with children A and B,
    // where A has one child, prints prefixes of 0, 1, 2 and 1 dashes and returns 4, as each call
    // counts its own node. The recursion goes as deep as the tree, and the children must not
    // change during the walk, which is why it is queued for the main loop.
    sendFormatted(socket, "%s %s\n", std::string(static_cast<size_t>(depth), '-').c_str(),
                  node->getDescription().c_str());
    int total = 1;
    for (Node* child : node->getChildren()) total += sendNodeTree(socket, child, depth + 1);
    return total;
}

}  // namespace ember
