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

jobs=${EMBER_JOBS:-$(nproc)}  # EMBER_JOBS caps parallel builds and test runs
# The suites never need a sound card or a display.
export ALSOFT_DRIVERS=null
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# The runtime's guess at the extent of a dynamic TLS block reads a header today's glibc no longer
# writes, so a block that lands 16 bytes into a page gave LeakSanitizer's tracer a wild range to scan
# (a crash at exit, depending on the heap's layout). Those blocks are heap chunks that the thread's
# own TLS points to, so leak scanning still reaches them without the interception.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

run_sharded() {  # folder: every test program in it, split into shards of about 60 tests, $jobs at a time
  local dir=$1 logs prog count shards i failed=0
  logs=$(mktemp -d)
  : >"$logs/list"
  for prog in "$dir"/test_*; do
    [[ -f $prog && -x $prog ]] || continue
    count=$("$prog" --gtest_list_tests | grep -c '^  ' || true)
    shards=$(( (count + 59) / 60 ))
    for ((i = 0; i < shards; i++)); do echo "$prog $shards $i" >>"$logs/list"; done
  done
  export logs
  # The largest programs' shards start first.
  sort -k2,2nr -o "$logs/list" "$logs/list"
  xargs -P "$jobs" -L1 bash -c 'cd "$(dirname "$0")" && GTEST_TOTAL_SHARDS=$1 GTEST_SHARD_INDEX=$2 \
      "./$(basename "$0")" --gtest_brief=1 >"$logs/$(basename "$0").$2.log" 2>&1 \
      && rm "$logs/$(basename "$0").$2.log"' <"$logs/list" || true
  for log in "$logs"/*.log; do
    [ -e "$log" ] || continue
    echo "$(basename "$log" .log) FAILED"; tail -n 80 "$log"; failed=1
  done
  echo "$(wc -l <"$logs/list") shards of $(ls "$dir" | grep -c '^test_[a-z_]*$') programs run"
  rm -rf "$logs"
  return $failed
}

case "$mode" in
  plain)
    bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ctest --test-dir build --output-on-failure -j "$jobs"
    ;;
  asan)
    bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DEMBER_SANITIZE=address -DEMBER_BUILD_BENCH=OFF
    # llvmpipe draws on the calling thread: its rasteriser threads, alive at exit, have crashed
    # LeakSanitizer's stop-the-world tracer on a loaded machine.
    # Each test program runs in a few shards rather than a process per test: under the sanitizers a
    # process start (and the driver's shader compiles in it) costs seconds.
    LP_NUM_THREADS=0 run_sharded build-asan/tests
    ;;
  tsan)
    # Only the programs that hold threaded suites, and in them only those suites.
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMBER_SANITIZE=thread \
      -DEMBER_BUILD_BENCH=OFF >/dev/null
    mapfile -t targets < <(grep -rlE 'TEST(_F|_P)?\(\w*Thread\w*,' tests --include='*.cpp' \
      | grep -v -e '^tests/support/' -e '^tests/fuzz/' \
      | awk 'NR == FNR { threaded[$0] = 1; next } { for (i = 2; i <= NF; i++) if ($i in threaded) { print $1; break } }' \
          - build-tsan/tests/test-programs.txt | sort -u)
    if ((${#targets[@]} == 0)); then echo "tsan: no threaded suites"; exit 0; fi
    # test_scene too, for the renderer's frame tests below.
    cmake --build build-tsan -j "$jobs" --target "${targets[@]}" test_scene
    # One process per test, as ctest runs them: some suites need a fresh process.
    cd build-tsan/tests
    log=$(mktemp)
    for target in "${targets[@]}"; do
      mapfile -t cases < <("./$target" --gtest_filter='*Thread*.*' --gtest_list_tests \
        | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
      for case in "${cases[@]}"; do
        "./$target" --gtest_filter="$case" --gtest_brief=1 >"$log" 2>&1 \
          || { echo "tsan: $target $case FAILED"; cat "$log"; exit 1; }
      done
      echo "tsan: $target: ${#cases[@]} tests passed"
    done
    # The renderer's identical-frames and count tests too, with llvmpipe drawing on the calling
    # thread: its own rasteriser threads race inside Mesa.
    LP_NUM_THREADS=0 ./test_scene --gtest_filter='RendererFramesTest.*' --gtest_brief=1 >"$log" 2>&1 \
      || { echo "tsan: test_scene RendererFramesTest FAILED"; cat "$log"; exit 1; }
    echo "tsan: test_scene: the renderer's frame tests passed"
    ;;
  fuzz)
    if ! command -v clang++ >/dev/null || [ ! -f tests/fuzz/CMakeLists.txt ]; then
      echo "fuzz: skipped (no clang++ or no fuzz targets)"
      exit 0
    fi
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DEMBER_BUILD_FUZZ=ON -DEMBER_BUILD_BENCH=OFF >/dev/null
    mapfile -t targets < <(ninja -C build-fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
    cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"
    seconds=${EMBER_FUZZ_SECONDS:-20}
    logs=$(mktemp -d)
    run_fuzzer() {  # target: runs it for $seconds on a fresh corpus plus its seeds
      local target=$1 name corpus seeds
      name=$(basename "$target")
      corpus=$(mktemp -d)
      seeds=tests/fuzz/corpus/${name#fuzz_}
      [ -d "$seeds" ] || seeds=
      if "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" $seeds >"$logs/$name.log" 2>&1; then
        rm -f "$logs/$name.log"
      fi
      rm -rf "$corpus"
    }
    running=0
    for target in build-fuzz/tests/fuzz/fuzz_*; do
      [ -x "$target" ] || continue
      echo "fuzz: $(basename "$target") for ${seconds}s"
      run_fuzzer "$target" &
      running=$((running + 1))
      if ((running >= jobs)); then wait -n || true; running=$((running - 1)); fi
    done
    wait
    failed=0
    for log in "$logs"/*.log; do
      [ -e "$log" ] || continue
      echo "fuzz: $(basename "$log" .log) FAILED"; tail -n 60 "$log"; failed=1
    done
    rm -rf "$logs"
    exit $failed
    ;;
  *)
    echo "usage: test.sh [plain|asan|tsan|fuzz]" >&2
    exit 2
    ;;
esac
