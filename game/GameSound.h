#pragma once

// Sound effects of the game's screens. Every screen plays its effects through a small function of
// its own that comes here: the sound switch is read before every effect, which then plays once at
// pitch 1, pan 0 and gain 1.
class GameSound {
public:
    GameSound() = delete;

    // The audio engine's effect id, or 0 when the sound switch ("isSoundOn") is off.
    static unsigned int playEffect(const char* file);
    static bool isSoundOn();
};
