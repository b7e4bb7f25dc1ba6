#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/*_fuzzer.cpp) with clang-14 and the address sanitizer in
# build-fuzz/, then runs each one for a bounded time. Crashing inputs are kept in
# build-fuzz/findings/<target>/. Exits non-zero when any target found something.
#   FUZZ_RUNS      runs per target (default 200000)
#   FUZZ_SECONDS   time limit per target (default 60)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
runs="${FUZZ_RUNS:-200000}"
seconds="${FUZZ_SECONDS:-60}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTOVRIK_FUZZ=ON -DTOVRIK_BENCH=OFF >/dev/null

shopt -s nullglob
targets=()
for src in "$root"/fuzz/*_fuzzer.cpp; do
    targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no *_fuzzer.cpp in fuzz/"
    exit 0
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    seeds=()
    [ -d "$root/fuzz/seeds/$target" ] && seeds=("$root/fuzz/seeds/$target")
    echo "== $target: up to $runs runs or ${seconds}s"
    log="$build/$target.log"
    status=0
    "$build/fuzz/$target" -runs="$runs" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
    grep -E '^(Done [0-9]+ runs|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$log" || true
    found=("$findings"/*)
    if [ $status -ne 0 ] || [ ${#found[@]} -gt 0 ]; then
        echo "$target: FOUND a problem (exit $status); see $log"
        grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -20 || true
        printf '  input: %s\n' "${found[@]}"
        failed+=("$target")
    else
        echo "$target: nothing found"
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: problems in ${failed[*]}"
    exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean"
