#pragma once

#include <string>

#include "ember/core/HeldFunction.h"
#include "ember/scene/Node.h"

namespace ember {

// A node that a menu selects while a touch is on it and activates when the touch ends there. The
// item's kinds show the states; the base only keeps them and calls the callback.
class MenuItem : public Node {
public:
    // Called with the item on activation.
    using Callback = HeldFunction<void(Ref* sender)>;

    std::string getDescription() const override;

    // Calls the callback when enabled.
    virtual void activate();
    virtual void select();
    virtual void unselect();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual bool isSelected() const { return _selected; }

    // Anchor in the centre, enabled, not selected.
    bool initWithCallback(const Callback& callback);
    void setCallback(const Callback& callback) { _callback = callback; }

protected:
    MenuItem() = default;

    bool _selected = false;
    bool _enabled = false;
    Callback _callback;
};

}  // namespace ember
