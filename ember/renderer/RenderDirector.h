#pragma once

namespace ember {

class EventListener;
class Ref;
class Scheduler;

// The director as the renderer's caches see it: its scheduler, which delivers the texture cache's
// asynchronous loads, and its event dispatcher, which the program cache joins to hear
// "config_file_loaded". The frame loop installs it before main runs; asking it makes the director on
// first use, as asking the director directly would.
class RenderDirector {
public:
    virtual ~RenderDirector() = default;

    // The director's scheduler; null when there is none.
    virtual Scheduler* getScheduler() = 0;
    // Adds the listener to the director's event dispatcher with the fixed priority and returns that
    // dispatcher, retained for the caller, to be handed to removeEventListener; null, with nothing
    // added, when there is none.
    virtual Ref* addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) = 0;
    // Takes the listener out of a dispatcher that addEventListenerWithFixedPriority returned.
    virtual void removeEventListener(Ref* dispatcher, EventListener* listener) = 0;

    // Null in a program without the frame loop. The director is not owned.
    static RenderDirector* get();
    static void set(RenderDirector* director);
};

}  // namespace ember
