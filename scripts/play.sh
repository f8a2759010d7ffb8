#!/usr/bin/env bash
# Installs what is missing, builds and runs the game: in a window when a display is reachable,
# otherwise its headless demo (screenshots in ./runner-out). Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# The runner and what it needs (its resources); scripts/test.sh builds the rest.
bash scripts/build.sh build --target runner -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/game/runner "$@"
