/*
 * Keeps settings in an in-memory dictionary and saves it whole to one property list. A setter
 * changes the dictionary under the store's lock, marks it dirty and queues a single save for the
 * end of the main run loop's turn; synchronize, the application notifications and the destructor
 * save sooner through the same routine. Queued work and observers reach the store only through a
 * shared link that the destructor cuts. Completion callbacks are collected under the lock and
 * called after it is released, so they may use the store again.
 */
#include "ember/platform/host/UserDefaults.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "ember/platform/host/ApplicationNotifications.h"
#include "ember/platform/host/FileManager.h"
#include "ember/platform/host/HostLog.h"
#include "ember/platform/host/NotificationCenter.h"
#include "ember/platform/host/PropertyList.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/StandardFolders.h"

namespace ember::host {

namespace {

// The mutex guards making and dropping the instance; the store's contents have their own lock.
struct Standard {
    std::mutex mutex;
    std::unique_ptr<UserDefaults> instance;
};

Standard& standard() {
    // Made first, so that it outlives the standard store, which writes once more as the process exits.
    FileManager::defaultManager();
    static Standard s;
    return s;
}

// Without a precision, to_chars writes the shortest text that reads back as the same value. The
// float overload matters: 0.1f gives "0.1", where its double would give 0.10000000149011612. No
// NUL is written, so the end comes from r.ptr.
std::string numberText(const PlistObject& o) {
    char buffer[64];
    std::to_chars_result r{};
    switch (o.type()) {
        case PlistObject::Type::Boolean:
            return o.boolValue() ? "1" : "0";
        case PlistObject::Type::Integer:
            return o.isUnsignedInteger() ? std::to_string(o.unsignedIntegerValue())
                                         : std::to_string(o.integerValue());
        case PlistObject::Type::Real32:
            r = std::to_chars(buffer, buffer + sizeof buffer, o.floatValue());
            break;
        default:
            r = std::to_chars(buffer, buffer + sizeof buffer, o.doubleValue());
            break;
    }
    return std::string(buffer, r.ptr);
}

// The test hook of EMBER_DEFAULTS_KILL_AT_WRITE (see the header), counted over every store.
void killWhenAsked() {
    // The variable is read once per process; unset or 0 turns the hook off and nothing is counted.
    static const long killAt = [] {
        const char* text = std::getenv("EMBER_DEFAULTS_KILL_AT_WRITE");
        return text ? std::strtol(text, nullptr, 10) : 0L;
    }();
    static std::atomic<long> writes{0};
    if (killAt > 0 && ++writes == killAt) ::kill(::getpid(), SIGKILL);
}

}  // namespace

// The path is worked out only when the instance is made, so a later change of name or data folder
// has no effect until a reset.
UserDefaults& UserDefaults::standardUserDefaults() {
    Standard& s = standard();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.instance)
        s.instance = std::make_unique<UserDefaults>(preferencesFolder() + applicationName() + ".plist");
    return *s.instance;
}

void UserDefaults::resetStandardUserDefaults() {
    Standard& s = standard();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Destroying the store saves its pending changes. Holding the lock meanwhile keeps a new
    // instance from reading the file before that save is done.
    s.instance.reset();
}

// Loading comes before the link is set and the observers are added, so no save can run on a
// half-loaded store.
UserDefaults::UserDefaults(std::string storePath) : _path(std::move(storePath)), _link(std::make_shared<Link>()) {
    load();
    _link->store = this;
    // Going to the background or quitting saves what the turn under way has changed so far.
    const std::weak_ptr<Link> link = _link;
    // The link's address is the observer token the destructor removes by. These saves pass false
    // because a write queued for the end of the turn is still to come.
    for (const char* name : {kApplicationDidEnterBackgroundNotification, kApplicationWillTerminateNotification}) {
        NotificationCenter::defaultCenter().addObserver(
            name, [link](const Notification&) { synchronizeLinked(link.lock(), false); }, _link.get());
    }
}

// The order matters: observers go first, then the link is cut, which waits for a linked save
// already running. After that no queued work can reach the store, and the last save is made here.
UserDefaults::~UserDefaults() {
    NotificationCenter::defaultCenter().removeObserver(_link.get());
    {
        std::lock_guard<std::mutex> lock(_link->mutex);
        _link->store = nullptr;
    }
    AfterSave waiting;
    bool saved = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_dirty) saved = saveLocked(waiting);
    }
    callAfterSave(waiting, saved);
}

// The link's mutex is held through the save so the store cannot be destroyed under it. Locks are
// taken link first, then store; both are released before the callbacks run.
void UserDefaults::synchronizeLinked(const std::shared_ptr<Link>& link, bool endOfTurn) {
    if (!link) return;
    AfterSave waiting;
    bool saved = false;
    {
        std::lock_guard<std::mutex> linkLock(link->mutex);
        UserDefaults* store = link->store;
        if (!store) return;
        std::lock_guard<std::mutex> lock(store->_mutex);
        // Cleared only by the queued task itself, so that a later change queues a new one. If a
        // notification has already saved, the task finds the store clean and writes nothing.
        if (endOfTurn) store->_writeQueued = false;
        if (store->_dirty) saved = store->saveLocked(waiting);
    }
    callAfterSave(waiting, saved);
}

void UserDefaults::callAfterSave(AfterSave& waiting, bool saved) {
    for (auto& done : waiting) done(saved);
}

void UserDefaults::load() {
    struct stat st;
    // Only a missing file counts as a first run; other stat errors go on to the read, whose
    // failure is handled below.
    if (::stat(_path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;  // a first run

    std::vector<uint8_t> bytes;
    std::string reason;
    PlistObject root;
    if (FileManager::defaultManager().contentsAtPath(_path, bytes, &reason)) {
        if (decodePropertyList(bytes.data(), bytes.size(), root, &reason)) {
            if (root.isDictionary()) {
                _values = std::move(root);
                return;
            }
            reason = "the root is not a dictionary";
        }
    }

    // Keep the damaged file for inspection instead of overwriting it with an empty store.
    std::string aside = _path + ".corrupt";
    // Tries ".corrupt", then ".corrupt.1" up to ".corrupt.999", so that earlier damaged files are
    // kept while a name is free.
    for (int n = 1; n < 1000 && FileManager::defaultManager().fileExistsAtPath(aside); ++n) {
        aside = _path + ".corrupt." + std::to_string(n);
    }
    if (std::rename(_path.c_str(), aside.c_str()) == 0) {
        log("User defaults %s: %s; moved aside to %s, starting empty", _path.c_str(), reason.c_str(),
                   aside.c_str());
    } else {
        log("User defaults %s: %s; cannot move it aside (%s), changes will not be saved",
                   _path.c_str(), reason.c_str(), std::strerror(errno));
        // Never set back to true: from here on setters change memory only and return false.
        _writable = false;
    }
}

// Three setters in one turn queue one write, as the flag stops the second and third. The task
// holds a weak link, so a store destroyed before the turn ends is simply skipped.
void UserDefaults::changedLocked() {
    _dirty = true;
    if (_writeQueued || !_writable) return;
    _writeQueued = true;
    const std::weak_ptr<Link> link = _link;
    RunLoop::main().performAtEndOfTurn([link] { synchronizeLinked(link.lock(), true); });
}

// Takes the callbacks even when the write then fails: they are told false and do not wait for a
// retry.
bool UserDefaults::saveLocked(AfterSave& waiting) {
    waiting.swap(_afterSave);
    if (!_writable) return false;
    killWhenAsked();
    // Counts attempts, failed ones included.
    ++_writes;
    const size_t slash = _path.find_last_of('/');
    // "prefs/a.plist" creates "prefs"; a bare file name or one directly under "/" has no folder to
    // create.
    if (slash != std::string::npos && slash > 0) {
        FileManager::defaultManager().createDirectoryAtPath(_path.substr(0, slash));
    }
    // A failed write leaves the store dirty, so the next save tries again.
    _dirty = !writePropertyListToFile(_values, _path);
    return !_dirty;
}

std::optional<PlistObject> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    // The pointer leads into the dictionary and holds only under the lock, so the getters copy or
    // convert before returning.
    const PlistObject* value = _values.find(key);
    if (!value) return std::nullopt;
    return *value;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    return value && value->boolValue();
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    return value ? value->integerValue() : 0;
}

float UserDefaults::floatForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    return value ? value->floatValue() : 0.0f;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    return value ? value->doubleValue() : 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    if (!value) return std::nullopt;
    if (value->isString()) return value->stringValue();
    if (value->isNumber()) return numberText(*value);
    return std::nullopt;
}

std::optional<PlistObject::Bytes> UserDefaults::dataForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    if (!value || !value->isData()) return std::nullopt;
    return value->dataValue();
}

// The depth check looks only at the argument, so it runs before the lock is taken.
bool UserDefaults::setObjectForKey(const std::string& key, PlistObject value) {
    // The store holds the value one level below its root.
    if (!isWithinPropertyListDepth(PlistObject::array({value}))) {
        log("User defaults %s: refusing \"%s\", nested too deep to be stored", _path.c_str(),
                   key.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* old = _values.find(key);
    // Storing an equal value does not dirty the store, so it causes no write.
    if (old && *old == value) return _writable;  // nothing changes
    _values.set(key, std::move(value));
    changedLocked();
    return _writable;
}

bool UserDefaults::setBoolForKey(const std::string& key, bool value) {
    return setObjectForKey(key, PlistObject::boolean(value));
}

bool UserDefaults::setIntegerForKey(const std::string& key, int64_t value) {
    return setObjectForKey(key, PlistObject::integer(value));
}

// Kept as Real32 rather than widened, so stringForKey formats it with float precision.
bool UserDefaults::setFloatForKey(const std::string& key, float value) {
    return setObjectForKey(key, PlistObject::real32(value));
}

bool UserDefaults::setDoubleForKey(const std::string& key, double value) {
    return setObjectForKey(key, PlistObject::real64(value));
}

bool UserDefaults::setStringForKey(const std::string& key, const std::string& value) {
    return setObjectForKey(key, PlistObject::string(value));
}

bool UserDefaults::setDataForKey(const std::string& key, const void* bytes, size_t size) {
    return setObjectForKey(key, PlistObject::data(bytes, size));
}

bool UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Removing an absent key queues nothing and still reports whether the store can write.
    if (_values.remove(key)) changedLocked();
    return _writable;
}

bool UserDefaults::synchronize() {
    AfterSave waiting;
    bool saved = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Callbacks are queued only while dirty, and a save takes them before clearing that flag,
        // so a clean store has none waiting.
        if (!_dirty) return _writable;
        saved = saveLocked(waiting);
    }
    callAfterSave(waiting, saved);
    return saved;
}

// Decides under the lock but calls outside it. A clean store answers true at once; an unwritable
// one answers false, even with changes in memory.
void UserDefaults::performAfterNextSave(std::function<void(bool saved)> done) {
    bool now = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Not dirty: the disk already holds every change.
        if (_dirty && _writable) {
            _afterSave.push_back(std::move(done));
            return;
        }
        now = _writable;
    }
    done(now);
}

uint64_t UserDefaults::writeCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _writes;
}

}  // namespace ember::host
