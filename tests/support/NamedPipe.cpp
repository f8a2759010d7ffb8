#include "tests/support/NamedPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace ember::test {

NamedPipe::NamedPipe(const std::string& path) : _path(path), _made(::mkfifo(path.c_str(), 0600) == 0) {}

NamedPipe::~NamedPipe() {
    if (_made) ::unlink(_path.c_str());
}

bool NamedPipe::finishesWithin(const std::function<void()>& reader, double seconds) const {
    std::packaged_task<void()> task(reader);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool finished =
        done.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
    // A stuck reader is in open (freed by a writer's open) or in read (freed by the writer's close).
    // A writer stuck in open (a program that writes where it read) is freed by a reader's open, and
    // its writes then fail.
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        for (const int mode : {O_WRONLY, O_RDONLY}) {
            const int fd = ::open(_path.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }
    thread.join();
    done.get();
    return finished;
}

}  // namespace ember::test
