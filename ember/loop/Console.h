#pragma once

#include <sys/select.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ember/core/Ref.h"

namespace ember {

class Director;
class Node;

// A text command interpreter for remote debugging: a table of named commands, each answering on a
// client socket, and a queue of forwarded log lines. Nothing in this build opens a socket or reads
// command lines; a transport calls the handlers with the client socket and the text after the
// command name. Such a transport must be opt-in and listen on the loopback address only.
//
// The handlers are meant to run on a console thread: whatever touches the scene, the director, the
// GL view, the texture cache, the configuration or the file utilities goes to the main thread
// through the scheduler's function queue, and runs at the director's next main-loop tick, paused or
// stopped.
class Console : public Ref {
public:
    using Handler = std::function<void(int socket, const std::string& args)>;

    struct Command {
        std::string name;
        std::string help;
        Handler handler;
    };

    // The two bytes sent after a report.
    static constexpr const char* PROMPT = "> ";
    // A longer formatted reply is cut.
    static constexpr size_t SEND_BUFFER_SIZE = 16386;
    // The longest file name an upload accepts, in bytes.
    static constexpr size_t MAX_UPLOAD_NAME = 511;
    // The most touch moves one swipe queues; a longer swipe takes longer steps.
    static constexpr int MAX_SWIPE_MOVES = 4096;

    // The director whose scheduler runs the main-thread work (the console's owner).
    explicit Console(Director* director);
    ~Console() override;

    // Queues a copy of the line for the clients while forwarding is on. Any thread.
    void log(const char* line);
    bool isForwarding() const { return _forwarding.load(); }
    // The queued lines, handed over and emptied.
    std::vector<std::string> takeForwardedLines();

    // Formats printf-style (cut at SEND_BUFFER_SIZE - 1 characters) and sends the text.
    void sendFormatted(int socket, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The table, ordered by name.
    const std::map<std::string, Command>& getCommands() const { return _commands; }
    // Runs the named command's handler; false for a name the table does not have.
    bool runCommand(int socket, const std::string& name, const std::string& args);

    // Client sockets a transport has accepted; "exit" closes and forgets one.
    void addClient(int socket);
    const std::vector<int>& getClients() const { return _clientSockets; }

    // Decoded bytes an upload may write before it is refused (16 MiB unless changed).
    void setMaxUploadSize(size_t bytes) { _maxUploadSize = bytes; }
    size_t getMaxUploadSize() const { return _maxUploadSize; }

    // The identifier of the last simulated touch.
    int getTouchId() const { return _touchId; }

    void commandAllocator(int socket, const std::string& args);
    void commandConfig(int socket, const std::string& args);
    void commandDebugMessage(int socket, const std::string& args);
    void commandDirector(int socket, const std::string& args);
    void commandExit(int socket, const std::string& args);
    void commandFileUtils(int socket, const std::string& args);
    void commandFps(int socket, const std::string& args);
    void commandHelp(int socket, const std::string& args);
    void commandProjection(int socket, const std::string& args);
    void commandResolution(int socket, const std::string& args);
    void commandSceneGraph(int socket, const std::string& args);
    void commandTextures(int socket, const std::string& args);
    void commandTouch(int socket, const std::string& args);
    void commandUpload(int socket, const std::string& args);
    void commandVersion(int socket, const std::string& args);

private:
    void addCommand(const std::string& name, const std::string& help,
                    void (Console::*handler)(int, const std::string&));
    // Hands the function to the main thread.
    void performInMainLoop(const std::function<void()>& function);
    void sendText(int socket, const std::string& text);
    void sendBytes(int socket, const void* bytes, size_t length);

    void simulateTap(float x, float y);
    void simulateSwipe(float x1, float y1, float x2, float y2);
    int nextTouchId();

    // Upload steps: the name up to its space, then the base64 groups of the rest of the line.
    bool readUploadName(int socket, std::string* name);
    bool writeUploadData(int socket, std::FILE* file, const std::string& path);

    void sendFileUtilsReport(int socket);
    void sendSceneGraphReport(int socket);
    // Depth-first; returns the number of nodes sent.
    int sendNodeTree(int socket, Node* node, int depth);

    Director* _director;

    int _listenSocket = -1;
    std::vector<int> _clientSockets;
    std::thread _thread;
    fd_set _readSet;
    bool _running = false;
    std::atomic<bool> _endThread{false};
    std::map<std::string, Command> _commands;
    std::atomic<bool> _forwarding{false};
    std::mutex _forwardingMutex;
    std::vector<std::string> _forwardedLines;
    int _touchId = 0;

    std::minstd_rand _touchIds;
    size_t _maxUploadSize = 16u << 20;
    // The writable folder, read at the first upload.
    std::string _writablePath;
};

}  // namespace ember
