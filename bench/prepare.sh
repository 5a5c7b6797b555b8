# Shared set-up of the benchmark scripts: builds the release programs into
# $build (the first argument, or build-bench) and writes the list files into
# the temporary folder $work, removed on exit; median VALUES... prints the
# middle value (the mean of the two middle ones for an even count).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARTEX_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && echo | "$build/listgen/partitions" >/dev/null)

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
