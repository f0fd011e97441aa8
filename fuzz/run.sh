#!/usr/bin/env bash
# Fuzzes each target built in BUILD for SECONDS with afl-fuzz, from the seeds
# the build made, and prints the executions and findings of each. Exits 1
# when any target saved a crash or a hang; the inputs are under
# BUILD/fuzz/out/TARGET/default/{crashes,hangs}.
set -uo pipefail
[ $# -ge 3 ] || { echo "usage: $0 BUILD SECONDS TARGET..." >&2; exit 2; }
build=$1 seconds=$2
shift 2
export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_NO_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
# Files the targets make stay in the build tree, also those of runs that
# afl-fuzz ended before they could clean up.
export TMPDIR=$build/fuzz/tmp
mkdir -p "$TMPDIR"
# afl-fuzz sets the sanitizer options it needs to see a finding.
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
found=0
printf '%-16s %12s %8s %8s %8s\n' target execs_done paths crashes hangs
for t in "$@"; do
  out=$build/fuzz/out/$t
  rm -rf "$out"
  mkdir -p "$build/fuzz/out"
  afl-fuzz -i "$build/fuzz/seeds/$t" -o "$out" -V "$seconds" -- "$build/fuzz/fuzz_$t" \
    >"$build/fuzz/afl-$t.log" 2>&1
  stats=$out/default/fuzzer_stats
  if [ ! -f "$stats" ]; then
    echo "$t: afl-fuzz did not run; see $build/fuzz/afl-$t.log" >&2
    found=1
    continue
  fi
  get() { sed -n "s/^$1 *: *//p" "$stats"; }
  crashes=$(get saved_crashes) hangs=$(get saved_hangs)
  printf '%-16s %12s %8s %8s %8s\n' "$t" "$(get execs_done)" "$(get corpus_count)" \
    "$crashes" "$hangs"
  [ "${crashes:-0}" -eq 0 ] && [ "${hangs:-0}" -eq 0 ] || found=1
done
exit $found
