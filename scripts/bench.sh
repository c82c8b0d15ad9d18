#!/usr/bin/env bash
# Builds the benchmarks in Release, generates the voucher-line data, runs the
# store's benchmarks and the same operations on SQLite, then every benchmark of the
# program's own operations, and prints the results as Markdown tables.
#
#   scripts/bench.sh
#
# Every benchmark program works on its own copy of the generated data (its subfolder of
# the data folder) and leaves the generated data as it is, so that the order of the
# programs changes no figure and a second run over the same folder starts from the same
# data. A program that fails, or one of whose benchmarks stops with an error (both sides
# differ), is reported (its rows say "error" or "n/a", a line under the tables names it)
# and the others still run; the script then exits with status 1.
#
# Environment:
#   QRX_BENCH_ROWS  lines to generate (default 1000000; 100000 for a quick run)
#   QRX_BENCH_DIR   data folder (default: a new temporary folder, removed at the end)
#   QRX_BENCH_KEEP  1 keeps the temporary data folder
#   QRX_BENCH_REPS  repetitions of each benchmark, the median reported (default 3)
#   QRX_BENCH_SYNC_LIMIT  seconds after which SQLite's synchronous per-row inserts stop (default 300)
#   QRX_BENCH_CHECK 0 skips checking the seven orders against the table after the appends
#   QRX_BENCH_OUT   the folder of the raw outputs and results.md (default build-bench/bench-results)
#
# The raw outputs (Google Benchmark JSON and console text) and results.md are
# left in build-bench/bench-results/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
rows=${QRX_BENCH_ROWS:-1000000}
out=${QRX_BENCH_OUT:-$build/bench-results}

if [[ -n "${QRX_BENCH_DIR:-}" ]]; then
    data=$QRX_BENCH_DIR
    mkdir -p "$data"
    temporary=0
else
    data=$(mktemp -d "${TMPDIR:-/tmp}/qrx-bench.XXXXXX")
    temporary=1
fi
cleanup() {
    if [[ $temporary == 1 && ${QRX_BENCH_KEEP:-0} != 1 ]]; then rm -rf "$data"; fi
}
trap cleanup EXIT

# The benchmarks of the program's own operations, in the order they run: the name of each
# program (qrx_bench_NAME, writing NAME.json and NAME.txt) and its heading. Each works on its
# own copy of the generated data, so that the order does not change a figure.
benches=(
    "journal|journal book"
    "posting|posting and file maintenance"
    "balance|trial balance and ten-column worksheet"
    "ledger|general ledger and cash and bank book"
    "registers|purchases register"
    "pending|pending documents analysis"
    "adjustment|foreign-currency adjustment"
    "legal|legal-format journal"
    "inventory|inventory and balance book (book 3)"
    "sunat|electronic books, their validator, the SIRE purchases register and the proposal comparison"
    "import|import of electronic invoices (UBL XML)"
    "destinations|destination entries and nature-versus-function analysis"
    "year|opening entry and bank reconciliation"
    "statements|financial statements"
)
targets=(qrx_bench_gen qrx_bench_store qrx_bench_sqlite)
titles=""
for b in "${benches[@]}"; do
    targets+=("qrx_bench_${b%%|*}")
    titles+="${b%%|*}=${b#*|};"
done

echo "== build (Release) into $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQRX_BUILD_BENCH=ON -DQRX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"
mkdir -p "$out"
rm -f "$out"/*.json "$out"/*.txt "$out"/results.md

started=$(date +%s)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "== generate $rows lines into $data"
"$build/bench/qrx_bench_gen" "$data" "$rows" --sqlite | tee "$out/gen.txt"

# Runs one benchmark program (qrx_bench_NAME, writing NAME.json and NAME.txt); a failure (an
# exit status other than 0, or a benchmark that stopped with an error) is noted in `failed`
# ("NAME:STATUS") and the run goes on.
failed=()
run() {
    local name=$1 status=0
    QRX_BENCH_DIR="$data" "$build/bench/qrx_bench_$name" \
        --benchmark_out="$out/$name.json" --benchmark_out_format=json 2>&1 | tee "$out/$name.txt" || status=$?
    [[ -s "$out/$name.json" ]] || echo '{}' >"$out/$name.json"
    if [[ $status == 0 ]] && grep -q '"error_occurred": true' "$out/$name.json"; then
        status=error  # a benchmark stopped with an error (sides that differ, a failed run)
    fi
    if [[ $status != 0 ]]; then
        echo "!! qrx_bench_$name failed (exit status $status); the other benchmarks go on" >&2
        failed+=("$name:$status")
    fi
}

echo "== this store"
run store

echo "== SQLite $(sqlite3 --version | cut -d' ' -f1)"
run sqlite

jsons=()
for b in "${benches[@]}"; do
    name=${b%%|*}
    echo "== ${b#*|}"
    run "$name"
    jsons+=("$out/$name.json")
done

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
echo
{
    awk -v rows="$rows" -v reps="${QRX_BENCH_REPS:-3}" -v titles="$titles" -v failed="${failed[*]}" \
        -f "$root/bench/report.awk" \
        "$out/store.json" "$out/sqlite.json" "$out/gen.txt" "${jsons[@]}"
    echo
    echo "Machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo);" \
        "load average before $load_before, after $load_after; SQLite $(sqlite3 --version | cut -d' ' -f1)."
} | tee "$out/results.md"
echo
echo "Total run time $(( $(date +%s) - started )) s (build excluded); outputs in $out"
if (( ${#failed[@]} > 0 )); then
    echo "Failed: ${failed[*]} (program:exit status); see their .txt in $out" >&2
    exit 1
fi
