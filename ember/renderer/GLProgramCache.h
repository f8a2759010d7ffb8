#pragma once

#include <string>
#include <unordered_map>

#include "ember/core/Ref.h"
#include "ember/renderer/GLProgram.h"

namespace ember {

class EventListenerCustom;

// The built-in programs by key, made when the cache is first used; the cache holds one reference to
// each program.
class GLProgramCache : public Ref {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();

    ~GLProgramCache() override;

    // Loads the built-in programs and listens for "config_file_loaded", which reloads the lit ones.
    bool init();
    void loadBuiltinPrograms();
    // Compiles and links the built-in texts of the key into the program; false (logged) when they do
    // not compile or link, or when the key names no built-in program.
    bool loadBuiltinProgram(GLProgram* program, const std::string& key);
    // Rebuilds the three lit programs with the current light counts; the program objects stay.
    void reloadLightPrograms();

    // Null when no program has the key.
    GLProgram* getProgram(const std::string& key) const;

    // The light-count defines put in front of both texts of the lit programs.
    static std::string makeLightDefines();

private:
    GLProgramCache();

    std::unordered_map<std::string, GLProgram*> _programs;
    // Both retained, so the listener can leave the dispatcher it joined whatever outlives what.
    Ref* _dispatcher = nullptr;
    EventListenerCustom* _configLoadedListener = nullptr;
};

}  // namespace ember
