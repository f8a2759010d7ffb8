#!/usr/bin/env bash
# Configures and builds one build folder: build.sh <folder> [--target T]... [cmake options...]
# Without --target everything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
targets=()
while (($# >= 2)) && [ "$1" = --target ]; do targets+=(--target "$2"); shift 2; done
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "${EMBER_JOBS:-$(nproc)}" "${targets[@]}"
