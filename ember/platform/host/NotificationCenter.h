#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ember/platform/host/PlistObject.h"

namespace ember::host {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, when it names one
    PlistObject userInfo;          // a dictionary, empty unless the sender fills it
};

// Notifications by name. Observers always run on the main thread: a notification posted there is
// delivered before post() returns, one posted on another thread is handed to the main run loop and
// delivered at its next drain.
class NotificationCenter {
public:
    using ObserverId = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // Observes `name`; `owner` groups observers so that removeObserver(owner) drops all of them.
    ObserverId addObserver(const std::string& name, Handler handler, const void* owner = nullptr);
    // After these return (on the main thread), the removed handlers are not called again.
    void removeObserver(ObserverId id);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);

    void post(const std::string& name, const void* object = nullptr);
    void post(const std::string& name, const void* object, const PlistObject& userInfo);

    std::size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        ObserverId id;
        std::string name;
        const void* owner;
        std::shared_ptr<Handler> handler;
    };

    void deliver(const Notification& notification);
    bool isRegistered(ObserverId id) const;

    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
    ObserverId _nextId = 1;
};

}  // namespace ember::host
