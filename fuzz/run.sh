#!/usr/bin/env bash
# Fuzzes each target binary for SECONDS with afl-fuzz, from its seeds in
# SEEDS/TARGET, and prints the executions and findings of each. Exits 1 when
# any target saved a crash or a hang; those inputs are under
# OUT/out/TARGET/default/{crashes,hangs}, and `fuzz_TARGET < FILE` replays one.
set -uo pipefail
[ $# -ge 4 ] || { echo "usage: $0 SECONDS SEEDS OUT BINARY..." >&2; exit 2; }
seconds=$1 seeds=$2 work=$3
shift 3
export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_NO_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
# Files the targets make stay in the build tree, also those of runs that
# afl-fuzz ended before they could clean up.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/out"
# afl-fuzz sets the sanitizer options it needs to see a finding.
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
found=0
printf '%-16s %12s %10s %8s %8s %8s\n' target execs_done execs/sec corpus crashes hangs
for bin in "$@"; do
  t=$(basename "$bin")
  t=${t#fuzz_}
  out=$work/out/$t
  rm -rf "$out"
  afl-fuzz -i "$seeds/$t" -o "$out" -V "$seconds" -- "$bin" >"$work/afl-$t.log" 2>&1
  stats=$out/default/fuzzer_stats
  if [ ! -f "$stats" ]; then
    echo "$t: afl-fuzz did not run; see $work/afl-$t.log" >&2
    found=1
    continue
  fi
  get() { sed -n "s/^$1 *: *//p" "$stats"; }
  crashes=$(get saved_crashes) hangs=$(get saved_hangs)
  printf '%-16s %12s %10s %8s %8s %8s\n' "$t" "$(get execs_done)" "$(get execs_per_sec)" \
    "$(get corpus_count)" "$crashes" "$hangs"
  [ "${crashes:-0}" -eq 0 ] && [ "${hangs:-0}" -eq 0 ] || found=1
done
exit $found
