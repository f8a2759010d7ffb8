#!/usr/bin/env bash
# Installs what is missing, builds and runs the game: in a window when a display is reachable,
# otherwise its headless demo (screenshots in ./runner-out). Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/game/runner "$@"
