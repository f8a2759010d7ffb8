#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
#   test.sh          the whole suite, optimised build (build/)
#   test.sh asan     the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   test.sh tsan     the threaded suites (names containing "Thread") under ThreadSanitizer (build-tsan/)
#   test.sh fuzz     every libFuzzer target for a bounded time, when clang is present (build-fuzz/)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-plain}
bash scripts/deps.sh

jobs=$(nproc)
# The suites never need a sound card or a display.
export ALSOFT_DRIVERS=null
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

case "$mode" in
  plain)
    bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ctest --test-dir build --output-on-failure -j "$jobs"
    ;;
  asan)
    bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DEMBER_SANITIZE=address -DEMBER_BUILD_BENCH=OFF
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
    ;;
  tsan)
    bash scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMBER_SANITIZE=thread -DEMBER_BUILD_BENCH=OFF
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R Thread
    ;;
  fuzz)
    if ! command -v clang++ >/dev/null || [ ! -f tests/fuzz/CMakeLists.txt ]; then
      echo "fuzz: skipped (no clang++ or no fuzz targets)"
      exit 0
    fi
    CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DEMBER_BUILD_FUZZ=ON -DEMBER_BUILD_BENCH=OFF
    seconds=${EMBER_FUZZ_SECONDS:-20}
    for target in build-fuzz/tests/fuzz/fuzz_*; do
      [ -x "$target" ] || continue
      name=$(basename "$target")
      corpus=$(mktemp -d)
      seeds=tests/fuzz/corpus/${name#fuzz_}
      [ -d "$seeds" ] || seeds=
      echo "fuzz: $name for ${seconds}s"
      "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" $seeds >"$corpus.log" 2>&1 \
        || { tail -n 60 "$corpus.log"; exit 1; }
      rm -rf "$corpus" "$corpus.log"
    done
    ;;
  *)
    echo "usage: test.sh [plain|asan|tsan|fuzz]" >&2
    exit 2
    ;;
esac
