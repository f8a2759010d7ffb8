/*
 * Keeps a list of named observers behind one mutex and runs the matching handlers on the main
 * thread. A post builds a notification, then delivers it at once or queues the delivery on the
 * main run loop. Delivery copies the matches under the lock and calls them after releasing it, so
 * a handler can itself add, remove or post.
 */
#include "ember/platform/host/NotificationCenter.h"

#include <algorithm>

#include "ember/platform/host/RunLoop.h"

namespace ember::host {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter();  // outlives late deliveries at exit
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const std::string& name, Handler handler,
                                                               const void* owner) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Ids count up and are not reused, so a delivery still holding a removed observer's id cannot
    // mistake a newer one for it.
    const ObserverId id = _nextId++;
    _entries.push_back(Entry{id, name, owner, std::make_shared<Handler>(std::move(handler))});
    return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(
        std::remove_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.id == id; }),
        _entries.end());
}

// Observers added without an owner are stored with a null one, so passing null drops all of those.
void NotificationCenter::removeObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(
        std::remove_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.owner == owner; }),
        _entries.end());
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [&](const Entry& e) { return e.owner == owner && e.name == name; }),
                   _entries.end());
}

void NotificationCenter::post(const std::string& name, const void* object) {
    post(name, object, PlistObject::dictionary());
}

void NotificationCenter::post(const std::string& name, const void* object, const PlistObject& userInfo) {
    Notification notification{name, object, userInfo};
    if (RunLoop::isMainThread()) {
        deliver(notification);
    } else {
        // The lambda holds its own copy of the notification, since the caller's is gone when the
        // loop runs it; `object` stays a bare pointer that nothing here keeps alive.
        RunLoop::main().post([this, notification] { deliver(notification); });
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<std::size_t>(
        std::count_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.name == name; }));
}

bool NotificationCenter::isRegistered(ObserverId id) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.id == id; });
}

void NotificationCenter::deliver(const Notification& notification) {
    // Sharing the handler keeps it alive while it runs, even if it removes its own entry.
    // Observers added during delivery are not in this list.
    std::vector<std::pair<ObserverId, std::shared_ptr<Handler>>> targets;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Entry& e : _entries) {
            if (e.name == notification.name) targets.emplace_back(e.id, e.handler);
        }
    }
    for (auto& [id, handler] : targets) {
        // An earlier observer may have removed this one.
        if (isRegistered(id)) (*handler)(notification);
    }
}

}  // namespace ember::host
