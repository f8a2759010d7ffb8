#pragma once

#include <cstdint>

#include "ember/core/Clonable.h"
#include "ember/core/Ref.h"
#include "ember/core/RefArray.h"

namespace ember {

class DataVisitor;

// A reference-counted array of retained objects.
class ArrayObject : public Ref, public Clonable {
public:
    ArrayObject() = default;
    ~ArrayObject() override;

    // An empty array with room for 7 objects, autoreleased.
    static ArrayObject* create();

    // Retains the object.
    void addObject(Ref* object);
    // Removes the first element that is the object, releasing it when asked.
    void removeObject(Ref* object, bool releaseObject = true);
    void removeObjectAtIndex(int64_t index, bool releaseObject = true);
    void removeAllObjects();

    int64_t count() const { return _data ? _data->count : 0; }
    int64_t capacity() const { return _data ? _data->capacity : 0; }
    // Null for an index outside the elements.
    Ref* getObjectAtIndex(int64_t index) const;
    bool containsObject(const Ref* object) const;
    // The first index holding the object, or -1.
    int64_t getIndexOfObject(const Ref* object) const;

    Ref** begin() const { return _data ? _data->items : nullptr; }
    Ref** end() const { return _data ? _data->items + _data->count : nullptr; }

    virtual void acceptVisitor(DataVisitor& visitor) const;
    // A new autoreleased array holding clones of the elements that can be cloned, in order, up to the
    // first null element.
    ArrayObject* clone() const override;

private:
    bool initWithCapacity(int64_t capacity);

    RefArray* _data = nullptr;
};

}  // namespace ember
