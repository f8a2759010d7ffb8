#pragma once

#include <sys/types.h>

#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ember/core/Assert.h"
#include "ember/core/Ref.h"

namespace ember {

// A hash map from unique keys to reference-counted objects. Every stored value holds one reference.
// Null values are refused.
//
// Iteration and find give read-only access to the pairs; store through insert.
template <class K, class V>
class Map {
public:
    using RefMap = std::unordered_map<K, V>;
    using const_iterator = typename RefMap::const_iterator;

    Map() = default;
    explicit Map(ssize_t capacity) { reserve(capacity); }
    ~Map() { clear(); }

    Map(const Map& other) : _data(other._data) { retainAll(); }
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Map& operator=(const Map& other) {
        if (this != &other) {
            clear();
            _data = other._data;
            retainAll();
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    void reserve(ssize_t capacity) {
        if (capacity > 0) _data.reserve(static_cast<size_t>(capacity));
    }

    // Stores the object under the key, releasing the value it replaces. The new object is retained
    // first, so storing the value already under that key keeps it alive.
    void insert(const K& key, V object) {
        static_assert(std::is_convertible<V, const Ref*>::value, "Map holds pointers to Ref subclasses");
        EMBER_ASSERT(object != nullptr, "Map does not hold null");
        if (!object) return;
        object->retain();
        erase(key);
        _data.emplace(key, object);
    }

    // 1 when the key was present (its value released), else 0.
    size_t erase(const K& key) {
        auto found = _data.find(key);
        if (found == _data.end()) return 0;
        erase(found);
        return 1;
    }
    // Returns the position after the removed entry.
    const_iterator erase(const_iterator position) {
        if (position == _data.cend()) return position;
        V object = position->second;
        const_iterator next = _data.erase(position);
        object->release();
        return next;
    }
    void erase(const std::vector<K>& keys) {
        for (const K& key : keys) erase(key);
    }

    // The value under the key, or null.
    V at(const K& key) const {
        auto found = _data.find(key);
        return found == _data.end() ? nullptr : found->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) result.push_back(entry.first);
        return result;
    }
    // Every key under which the object is stored.
    std::vector<K> keys(V object) const {
        std::vector<K> result;
        for (const auto& entry : _data) {
            if (entry.second == object) result.push_back(entry.first);
        }
        return result;
    }

    // Releases every value in iteration order, then empties the map.
    void clear() {
        for (const auto& entry : _data) entry.second->release();
        _data.clear();
    }

    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

private:
    void retainAll() {
        for (const auto& entry : _data) entry.second->retain();
    }

    RefMap _data;
};

}  // namespace ember
