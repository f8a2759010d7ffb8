/*
 * Keeps the enabled and selected flags of an item; activation runs the callback first and then
 * tells the script engine, if there is one.
 */
#include "ember/scene/MenuItem.h"

#include "ember/core/RetainScope.h"
#include "ember/core/ScriptEngineManager.h"
#include "ember/core/StringUtils.h"

namespace ember {

std::string MenuItem::getDescription() const {
    return StringUtils::format("<MenuItem | tag = %d>", _tag);
}

bool MenuItem::initWithCallback(const Callback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    // The fields are set directly, not through setEnabled, since an override of it may also
    // recolour the item.
    _enabled = true;
    _selected = false;
    return true;
}

void MenuItem::activate() {
    if (!_enabled) return;
    // The callback may remove the item from its menu, which can drop the last reference to it.
    const RetainScope keep(this);
    if (_callback) _callback(this);
    // The script event is sent with or without a callback, and only for an item that has a script
    // type.
    if (_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            BasicScriptData data{this, nullptr};
            ScriptEvent event{ScriptEventType::kMenuItemEvent, &data};
            engine->sendEvent(&event);
        }
    }
}

void MenuItem::select() {
    _selected = true;
}

void MenuItem::unselect() {
    _selected = false;
}

}  // namespace ember
