#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/*_fuzzer.cpp) with clang-14 and the address sanitizer in
# build-fuzz/, then runs each one, from its seeds in fuzz/seeds/<target>/ (and with the words in
# fuzz/dicts/<target>.dict when there is one), for a bounded number of runs and time. Crashing
# inputs are kept in build-fuzz/findings/<target>/. Exits non-zero when any target found something.
#   FUZZ_RUNS      runs per target (default 200000)
#   FUZZ_SECONDS   time limit per target (default 60)
#   FUZZ_JOBS      targets run at once, each nice'd (default: half the processors)
#   FUZZ_TARGETS   only these targets (space-separated names), default all
#   FUZZ_BUILD_ONLY=1  builds the targets and ends (scripts/test.sh builds them beside other stages)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
runs="${FUZZ_RUNS:-200000}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}"

"$root/scripts/setup.sh" --if-changed "$build"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    # Shared between checkouts of the tree, as in build.sh.
    launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache")
fi
# Line tables are all the debug information a finding's stack needs, and the cheapest to build; the
# libraries are compiled as a few large files each (a unity build, as the sanitizer build does).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Quick -DCMAKE_CXX_FLAGS=-gline-tables-only \
    -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
    -DTOVRIK_FUZZ=ON -DTOVRIK_BENCH=OFF >/dev/null

shopt -s nullglob
targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
    read -r -a targets <<<"$FUZZ_TARGETS"
else
    for src in "$root"/fuzz/*_fuzzer.cpp; do
        targets+=("$(basename "$src" .cpp)")
    done
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no *_fuzzer.cpp in fuzz/"
    exit 0
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
[ "${FUZZ_BUILD_ONLY:-0}" = 1 ] && exit 0

# One target: its runs, then its verdict in build-fuzz/<target>.verdict.
fuzz_one() {
    local target="$1" corpus="$build/corpus/$1" findings="$build/findings/$1" log="$build/$1.log"
    mkdir -p "$corpus" "$findings"
    local seeds=()
    [ -d "$root/fuzz/seeds/$target" ] && seeds=("$root/fuzz/seeds/$target")
    local dict=()
    [ -f "$root/fuzz/dicts/$target.dict" ] && dict=(-dict="$root/fuzz/dicts/$target.dict")
    local status=0
    nice -n 10 "$build/fuzz/$target" -runs="$runs" -max_total_time="$seconds" -print_final_stats=1 \
        "${dict[@]}" -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
    # Crashes, leaks, time-outs and out-of-memory inputs; a "slow-unit" is only noted (on a
    # loaded machine any input can be slow).
    local found=("$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-*)
    if [ $status -ne 0 ] || [ ${#found[@]} -gt 0 ]; then
        echo "found" >"$build/$target.verdict"
    else
        echo "clean" >"$build/$target.verdict"
    fi
}

echo "fuzz: ${#targets[@]} targets, up to $runs runs or ${seconds}s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
    rm -f "$build/$target.verdict"
    fuzz_one "$target" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

failed=()
for target in "${targets[@]}"; do
    log="$build/$target.log"
    executed="$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)"
    new="$(grep -E '^stat::new_units_added' "$log" | awk '{print $2}' || true)"
    rss="$(grep -E '^stat::peak_rss_mb' "$log" | awk '{print $2}' || true)"
    speed="$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}' || true)"
    if [ "$(cat "$build/$target.verdict" 2>/dev/null)" = clean ]; then
        echo "$target: ${executed:-?} runs at ${speed:-?}/s, ${new:-?} new units, peak ${rss:-?} MB: nothing found"
    else
        echo "$target: FOUND a problem after ${executed:-?} runs; see $log"
        grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -20 || true
        printf '  input: %s\n' "$build/findings/$target"/{crash,leak,timeout,oom}-*
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: problems in ${failed[*]}"
    exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean"
