#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into their own build folder and runs each for a
# bounded time on a copy of its seed corpus.
#
#   tests/fuzz/run.sh [seconds per target]      (default 60)
#
# Environment: FUZZ_BUILD_DIR (default build-fuzz in the source tree),
# FUZZ_WORK_DIR (default a temporary folder; kept when a target fails).
# A failing input is left as crash-* in the work folder; copy it into
# tests/fuzz/corpus/<target>/ so that the regular build checks it from then on.
set -euo pipefail

seconds=${1:-60}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${FUZZ_BUILD_DIR:-$source_dir/build-fuzz}
work_dir=${FUZZ_WORK_DIR:-$(mktemp -d /tmp/quartex-fuzz-XXXXXX)}

clangxx=$(command -v clang++ || command -v clang++-14 || true)
if [[ -z $clangxx ]]; then
    echo "fuzz: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
    exit 1
fi

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$clangxx" -DQUARTEX_FUZZ=ON >/dev/null
cmake --build "$build_dir" --target parse_partition_fuzzer load_list_fuzzer

status=0
for entry in parse_partition:parse load_list:load; do
    target=${entry%%:*}
    corpus_name=${entry##*:}
    corpus=$work_dir/$target
    mkdir -p "$corpus"
    cp "$source_dir/tests/fuzz/corpus/$corpus_name/"* "$corpus/"
    echo "fuzz: $target for ${seconds}s"
    if ! (cd "$work_dir" && ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            "$build_dir/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" \
            -max_len=4096 -print_final_stats=1 -artifact_prefix="$work_dir/$target-" "$corpus" \
            2>"$work_dir/$target.log"); then
        echo "fuzz: $target FAILED; log and input in $work_dir" >&2
        tail -n 60 "$work_dir/$target.log" >&2
        status=1
        continue
    fi
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+ *DONE' "$work_dir/$target.log" || true
done

if [[ $status == 0 && -z ${FUZZ_WORK_DIR:-} ]]; then rm -rf "$work_dir"; fi
exit $status
