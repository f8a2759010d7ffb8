#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace ember {

// Base of every engine object: a reference count (1 after construction), a process-wide unique id and
// the handle of a script counterpart, if any.
class Ref {
public:
    virtual ~Ref();

    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    // Drops one reference; the object is deleted before this returns when it was the last.
    void release();
    // Hands one reference to the current autorelease pool, which releases it when it is cleared.
    Ref* autorelease();

    uint32_t getReferenceCount() const { return _referenceCount; }
    uint32_t getObjectId() const { return _id; }

    int32_t getScriptHandle() const { return _scriptHandle; }
    void setScriptHandle(int32_t handle) { _scriptHandle = handle; }
    void* getScriptObject() const { return _scriptObject; }
    void setScriptObject(void* object) { _scriptObject = object; }

protected:
    Ref();

    uint32_t _referenceCount;
    uint32_t _id;
    int32_t _scriptHandle;
    void* _scriptObject;
};

// Second phase of creation, shared by every class's static factory:
//
//     Sprite* Sprite::create(const std::string& file) {
//         return createAutoreleased(new (std::nothrow) Sprite(), &Sprite::initWithFile, file);
//     }
//
// `init` is a member-function pointer or a callable taking the object first. A null object (failed
// allocation) gives null; when the initialiser returns false the creation reference is dropped, which
// deletes the object, and null is returned; otherwise the object goes to the current pool.
template <typename T, typename Init, typename... Args>
T* createAutoreleased(T* object, Init&& init, Args&&... args) {
    if (!object) return nullptr;
    if (!std::invoke(std::forward<Init>(init), object, std::forward<Args>(args)...)) {
        static_cast<Ref*>(object)->release();
        return nullptr;
    }
    static_cast<Ref*>(object)->autorelease();
    return object;
}

}  // namespace ember
