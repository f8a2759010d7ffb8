#pragma once

namespace ember {

// Joins the engine to the host. The engine's layers declare what they need of the system (the GL
// extension entry points, the frame clock, the preferences store, the file utilities, the audio
// services...) and the host knows nothing of the engine; install() fills every such seam with the
// host's service. A program calls it once at start-up, before it uses the engine; the platform's
// views and main loop call it as well, and calling it again changes nothing.
class EngineBindings {
public:
    static void install();
};

}  // namespace ember
