#!/usr/bin/env bash
# How long would `quartex-batch count N --height H` take? A projection for
# the layers too large to count in a session.
#
# A count proves every generating orbit with a closure of its own, so its
# time grows with the number of orbits, and the rate of the candidates of
# one minute, which moves by orders of magnitude along a layer, says little.
# The number of orbits is estimated from a sample instead:
#
#   1. SAMPLES random 4-sets of the layer (seeded, so the sample is the same
#      in every run) are answered by `quartex-batch generates`; k of them
#      generate.
#   2. sets ~ C(L, 4) k / SAMPLES (L the layer's size), and orbits ~ sets / N!:
#      a generating set is fixed by no permutation but the identity that
#      fixes each member, so nearly every orbit has N! members (at n = 8 and
#      9, over 99 % of the orbits counted). The range given is that of the
#      95 % bounds of a Poisson count k.
#   3. The rate: the count runs SECONDS on one thread, from a copy of
#      CHECKPOINT if given (where the real run stands), else from the start;
#      orbits counted / SECONDS. The projection is the orbits still to count
#      over this rate. The rate too moves along the layer (at n = 9, h = 5
#      it grew from 275 to over 2000 orbits a second from the first member
#      to the later ones), so the projection is an order of magnitude.
#
#   bench/count_projection.sh N H [SAMPLES] [SECONDS] [CHECKPOINT]
#     (defaults: 2000 samples, 60 seconds, no checkpoint; the release build in
#     build-bench)
set -euo pipefail
n=$1 h=$2 samples=${3:-2000} seconds=${4:-60} checkpoint=${5:-}
[[ -n "$checkpoint" ]] && checkpoint=$(realpath "$checkpoint")
source "$(dirname "$0")/prepare.sh" ""
batch=$build/batch/quartex-batch

# The layer: the partitions of height h in the list syntax.
"$batch" list "$n" | awk -F'\t' -v h="$h" 'NR > 1 && $2 == h { print $3 }' >"$work/layer"
layer=$(wc -l <"$work/layer")

# The sample: distinct random 4-sets of the layer, in the syntax of --sets.
python3 - "$work/layer" "$samples" >"$work/sets" <<'EOF'
import random, sys
layer = open(sys.argv[1]).read().split("\n")[:-1]
rng = random.Random(20261215)
for _ in range(int(sys.argv[2])):
    print(" ; ".join(layer[i] for i in rng.sample(range(len(layer)), 4)))
EOF
start=$(date +%s.%N)
generating=$("$batch" generates "$n" --sets "$work/sets" | awk -F'\t' 'NR == 1 { for (f = 1; f <= NF; ++f) if ($f == "generates") g = f } NR > 1 && $g == "true"' | wc -l)
end=$(date +%s.%N)

# The count for a while, on one thread.
before=0
args=()
if [[ -n "$checkpoint" ]]; then
  cp "$checkpoint" "$work/count.checkpoint"
  before=$(awk '$1 == "orbits" { print $2 }' "$work/count.checkpoint")
  args=(--checkpoint "$work/count.checkpoint")
fi
timeout -s INT "$seconds" "$batch" count "$n" --height "$h" --threads 1 --quiet "${args[@]}" >"$work/record" 2>"$work/count.err" || true
after=$(awk -F'\t' 'NR == 1 { for (f = 1; f <= NF; ++f) if ($f == "orbits") o = f } NR == 2 { print $o }' "$work/record")
decided=$(awk -F'\t' 'NR == 1 { for (f = 1; f <= NF; ++f) { if ($f == "decided") d = f; if ($f == "candidates") c = f } } NR == 2 { printf "%.4f", 100 * $d / $c }' "$work/record")

python3 - "$n" "$layer" "$samples" "$generating" "$before" "$after" "$seconds" "$decided" \
  "$(awk "BEGIN { print $end - $start }")" <<'EOF'
import math, sys
n, layer, samples, k, before, after = map(int, sys.argv[1:7])
seconds, decided, sample_seconds = float(sys.argv[7]), float(sys.argv[8]), float(sys.argv[9])

def poisson_cdf(k, mu):
    term = total = math.exp(-mu)
    for i in range(1, k + 1):
        term *= mu / i
        total += term
    return total

def bound(target, k, upper):
    # The mean mu whose Poisson count is at most k (upper) or at least k
    # (lower) with probability 0.025, by bisection.
    lo, hi = 0.0, 10.0 * k + 10.0
    for _ in range(200):
        mu = (lo + hi) / 2
        p = poisson_cdf(k, mu) if upper else 1 - poisson_cdf(k - 1, mu)
        if (p > target) == upper:
            lo = mu
        else:
            hi = mu
    return (lo + hi) / 2

scale = math.comb(layer, 4) / samples / math.factorial(n)
low = bound(0.025, k, False) * scale if k > 0 else 0.0
high = bound(0.025, k, True) * scale
rate = (after - before) / seconds
print(f"layer of {layer} partitions; {k} of {samples} random 4-sets generate ({sample_seconds:.1f} s)")
print(f"orbits: about {k * scale:.3g} (95 %: {low:.3g} to {high:.3g})")
print(f"count for {seconds:.0f} s on one thread: {before} -> {after} orbits, {rate:.1f} a second, at {decided} % of the candidates")
if rate > 0:
    for name, total in (("about", k * scale), ("at least", low), ("at most", high)):
        left = max(total - after, 0)
        print(f"  {name:8} {left / rate / 3600:10.3g} hours left at this rate")
else:
    print("  no orbit counted in that time: no projection")
EOF
