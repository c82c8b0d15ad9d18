#!/usr/bin/env bash
# Fuzzes the table store, the report templates and the readers of imported and tax files: builds the libFuzzer harnesses of fuzz/ with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/, writes their
# seed corpora, and runs each harness for the given time, at most two at a time,
# at the lowest CPU priority. Inputs that make a harness fail are kept in
# build-fuzz/artifacts/HARNESS/; the corpora grow in build-fuzz/corpus/HARNESS/.
#
#   scripts/fuzz.sh [SECONDS [HARNESS...]]     (default: 60 seconds; table index edit expr formula template proposal ubl check)
#
# Ends with one line per harness (executions, coverage, faults found) and a
# non-zero status when any harness found a fault.
set -euo pipefail

QRX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$QRX_ROOT/scripts/setup.sh"
FUZZ_BUILD="${QRX_FUZZ_BUILD:-$QRX_ROOT/build-fuzz}"
SECONDS_EACH="${1:-60}"
shift || true
HARNESSES=("$@")
[ ${#HARNESSES[@]} -gt 0 ] || HARNESSES=(table index edit expr formula template proposal ubl check)
JOBS="${QRX_FUZZ_JOBS:-2}"

qrx_install_packages clang libclang-rt-14-dev
cmake -S "$QRX_ROOT/fuzz" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DQRX_FUZZ=ON >/dev/null
cmake --build "$FUZZ_BUILD" -j "$JOBS"
rm -rf "$FUZZ_BUILD/seeds"
"$FUZZ_BUILD/qrx-fuzz-seeds" "$FUZZ_BUILD/seeds" >/dev/null

max_len() {
  case "$1" in
    table) echo 4096 ;;
    index | edit) echo 16384 ;;
    expr) echo 2048 ;;
    formula) echo 12000 ;;
    template) echo 4096 ;;
    proposal) echo 8192 ;;
    ubl) echo 16384 ;;
    check) echo 8192 ;;
  esac
}

run_one() {
  local h="$1"
  local corpus="$FUZZ_BUILD/corpus/$h" artifacts="$FUZZ_BUILD/artifacts/$h"
  mkdir -p "$corpus" "$artifacts"
  local extra=()
  [ -f "$QRX_ROOT/fuzz/$h.dict" ] && extra+=("-dict=$QRX_ROOT/fuzz/$h.dict")
  nice -n 19 "$FUZZ_BUILD/fuzz_$h" -max_total_time="$SECONDS_EACH" -max_len="$(max_len "$h")" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "${extra[@]}" \
    "$corpus" "$FUZZ_BUILD/seeds/$h" "$QRX_ROOT/fuzz/regressions/$h" >"$FUZZ_BUILD/$h.log" 2>&1 || true
}

running=0
for h in "${HARNESSES[@]}"; do
  [ -x "$FUZZ_BUILD/fuzz_$h" ] || { echo "no existe el arnés $h" >&2; exit 2; }
  run_one "$h" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for h in "${HARNESSES[@]}"; do
  log="$FUZZ_BUILD/$h.log"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  faults=$(find "$FUZZ_BUILD/artifacts/$h" -type f | wc -l)
  echo "$h: ${SECONDS_EACH}s, ${execs} ejecuciones, ${cov:-cov: ?}, fallas: $faults"
  [ "$faults" -eq 0 ] || status=1
done
exit $status
