#pragma once

#include <sys/types.h>

#include <algorithm>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "ember/core/Assert.h"
#include "ember/core/Ref.h"

namespace ember {

// A sequence of reference-counted objects in insertion order. Every element holds one reference,
// taken when it enters and given back when it leaves. Null elements are refused.
//
// Iterators may be used to reorder elements (std::sort and the like) but not to store new ones;
// use replace for that.
template <class T>
class Vector {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(ssize_t capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> objects) {
        reserve(static_cast<ssize_t>(objects.size()));
        for (T object : objects) pushBack(object);
    }
    ~Vector() { clear(); }

    Vector(const Vector& other) : _data(other._data) { retainAll(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            clear();
            _data = other._data;
            retainAll();
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    void reserve(ssize_t capacity) {
        if (capacity > 0) _data.reserve(static_cast<size_t>(capacity));
    }

    // Null when the index is out of range.
    T at(ssize_t index) const {
        EMBER_ASSERT(index >= 0 && index < size(), "Vector index out of range");
        return index >= 0 && index < size() ? _data[static_cast<size_t>(index)] : nullptr;
    }
    T front() const { return empty() ? nullptr : _data.front(); }
    T back() const { return empty() ? nullptr : _data.back(); }

    bool contains(T object) const { return std::find(_data.begin(), _data.end(), object) != _data.end(); }
    // The first index holding the object, or -1.
    ssize_t getIndex(T object) const {
        auto found = std::find(_data.begin(), _data.end(), object);
        return found == _data.end() ? -1 : static_cast<ssize_t>(found - _data.begin());
    }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }

    void pushBack(T object) {
        if (!accept(object)) return;
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other) {
        // A copy first: appending a vector to itself must not walk storage that is growing.
        std::vector<T> objects = other._data;
        _data.reserve(_data.size() + objects.size());
        for (T object : objects) pushBack(object);
    }
    // Inserts before the element at the index; an index equal to size appends.
    void insert(ssize_t index, T object) {
        EMBER_ASSERT(index >= 0 && index <= size(), "Vector insertion index out of range");
        if (index < 0 || index > size() || !accept(object)) return;
        _data.insert(_data.begin() + index, object);
        object->retain();
    }
    // Puts the object in place of the element at the index.
    void replace(ssize_t index, T object) {
        EMBER_ASSERT(index >= 0 && index < size(), "Vector index out of range");
        if (index < 0 || index >= size() || !accept(object)) return;
        object->retain();
        T old = _data[static_cast<size_t>(index)];
        _data[static_cast<size_t>(index)] = object;
        old->release();
    }

    void popBack() {
        if (empty()) return;
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the first element that is the object, or every one when removeAll is set.
    void eraseObject(T object, bool removeAll = false) {
        if (removeAll) {
            auto kept = std::remove(_data.begin(), _data.end(), object);
            const size_t removed = static_cast<size_t>(_data.end() - kept);
            _data.erase(kept, _data.end());
            for (size_t i = 0; i < removed; ++i) object->release();
            return;
        }
        auto found = find(object);
        if (found != _data.end()) erase(found);
    }
    // Returns the position of the element that followed the removed one.
    iterator erase(const_iterator position) {
        EMBER_ASSERT(position >= _data.cbegin() && position < _data.cend(), "Vector iterator out of range");
        if (position == _data.cend()) return _data.end();
        T object = *position;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    iterator erase(const_iterator first, const_iterator last) {
        std::vector<T> removed(first, last);
        iterator next = _data.erase(first, last);
        for (T object : removed) object->release();
        return next;
    }
    iterator erase(ssize_t index) {
        EMBER_ASSERT(index >= 0 && index < size(), "Vector index out of range");
        if (index < 0 || index >= size()) return _data.end();
        return erase(_data.cbegin() + index);
    }

    // Releases the elements first to last; the reserved places stay.
    void clear() {
        for (T object : _data) object->release();
        _data.clear();
    }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    const_reverse_iterator rend() const { return _data.rend(); }

private:
    static bool accept(T object) {
        static_assert(std::is_convertible<T, const Ref*>::value, "Vector holds pointers to Ref subclasses");
        EMBER_ASSERT(object != nullptr, "Vector does not hold null");
        return object != nullptr;
    }
    void retainAll() {
        for (T object : _data) object->retain();
    }

    std::vector<T> _data;
};

}  // namespace ember
