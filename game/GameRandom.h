#pragma once

// The game's own random numbers. The game's rules draw "rand()": the sequence is the C library's
// rand() as a process starts it (seed 1), but from a state of the game's alone, so that whatever a
// library draws from rand() changes nothing in a run. Main thread only.
class GameRandom {
public:
    // The next number, 0 to RAND_MAX, as rand() gives it.
    static int next();
    // Starts the sequence again, as srand() would; seed 1 gives the sequence of a fresh process.
    static void seed(unsigned seed);
};
