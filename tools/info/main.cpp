// ember-info: prints the engine's version and a one-line self-check.
#include <cstdio>
#include <cstring>

#include "ember/core/Version.h"

int main() {
    std::printf("%s\n", ember::emberVersion());
    const bool ok = std::strcmp(ember::emberVersion(), "ember-3.9") == 0;
    std::printf("self-check: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
