#pragma once

#include <functional>
#include <string>

namespace ember::test {

// A named pipe at a path, removed on destruction. A reader that opens it blocks until a writer
// comes, so a reader that should refuse it is run through finishesWithin.
class NamedPipe {
public:
    explicit NamedPipe(const std::string& path);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    const std::string& path() const { return _path; }
    bool made() const { return _made; }

    // Runs `reader` on a thread. False when it is still running after `seconds`: the pipe is then
    // opened for writing and closed, which frees a reader stuck in its open or read, and opened for
    // reading and closed, which frees a writer stuck in its open, until the thread ends.
    bool finishesWithin(const std::function<void()>& reader, double seconds = 5.0) const;

private:
    std::string _path;
    bool _made = false;
};

}  // namespace ember::test
