#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace ember::host {

// A timer that fires with the display's refresh: once added to the main run loop, its callback runs
// on every frame-interval-th refresh (an interval below 1 counts as 1) until it is invalidated, which
// the callback may do to its own link. Main thread only.
class DisplayLink {
public:
    explicit DisplayLink(std::function<void()> callback);
    // Invalidates the link.
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void setFrameInterval(int interval);
    int getFrameInterval() const;
    // Starts counting refreshes from the next one.
    void addToRunLoop();
    // No call after this, not even in the refresh that is going on.
    void invalidate();
    bool isValid() const;

    // One refresh of the display: every link that is due fires, in the order they were added.
    static void refresh();
    // The links added and not invalidated.
    static std::size_t activeCount();

    // What a link is, shared with the refresh that is firing it.
    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace ember::host
