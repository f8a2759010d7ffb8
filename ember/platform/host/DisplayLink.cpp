/*
 * Runs callbacks in step with the display's refreshes. A link's state is shared between its
 * DisplayLink and, once added, one list that refresh() walks, counting refreshes until the
 * interval is reached. Invalidating clears the valid flag and drops the state from the list, and a
 * link ended this way cannot be added again.
 */
#include "ember/platform/host/DisplayLink.h"

#include <algorithm>
#include <vector>

namespace ember::host {

struct DisplayLink::State {
    std::function<void()> callback;
    int interval = 1;
    int refreshes = 0;
    bool added = false;
    bool valid = true;
};

namespace {

std::vector<std::shared_ptr<DisplayLink::State>>& links() {
    static std::vector<std::shared_ptr<DisplayLink::State>> all;
    return all;
}

}  // namespace

DisplayLink::DisplayLink(std::function<void()> callback) : _state(std::make_shared<State>()) {
    _state->callback = std::move(callback);
}

DisplayLink::~DisplayLink() {
    invalidate();
}

void DisplayLink::setFrameInterval(int interval) {
    _state->interval = interval < 1 ? 1 : interval;
}

int DisplayLink::getFrameInterval() const {
    return _state->interval;
}

void DisplayLink::addToRunLoop() {
    if (!_state->valid || _state->added) return;
    _state->added = true;
    _state->refreshes = 0;
    links().push_back(_state);
}

void DisplayLink::invalidate() {
    if (!_state->valid) return;
    _state->valid = false;
    auto& all = links();
    all.erase(std::remove(all.begin(), all.end(), _state), all.end());
}

bool DisplayLink::isValid() const {
    return _state->valid;
}

void DisplayLink::refresh() {
    // A copy: callbacks add and invalidate links (their own too), and a link keeps its state alive
    // while its callback runs.
    const std::vector<std::shared_ptr<State>> due = links();
    for (const std::shared_ptr<State>& link : due) {
        // The copied list can still hold a link that an earlier callback in this refresh
        // invalidated.
        if (!link->valid) continue;
        // With an interval of 3 the count goes 1, 2, 3: the link fires on the third refresh and
        // starts over.
        if (++link->refreshes < link->interval) continue;
        link->refreshes = 0;
        const std::function<void()> callback = link->callback;
        callback();
    }
}

std::size_t DisplayLink::activeCount() {
    return links().size();
}

}  // namespace ember::host
