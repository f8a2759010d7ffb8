#include "GameRandom.h"

#include <stdlib.h>

namespace {

// The C library's generator over a private state of the size rand() keeps its own in.
struct State {
    random_data data{};
    char table[128] = {};

    State() { initstate_r(1, table, sizeof table, &data); }
};

State& state() {
    static State instance;
    return instance;
}

}  // namespace

int GameRandom::next() {
    int32_t value = 0;
    random_r(&state().data, &value);
    return value;
}

void GameRandom::seed(unsigned seed) {
    srandom_r(seed, &state().data);
}
