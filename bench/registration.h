// How both benchmark programs register their runs: wall time throughout; heavy
// runs time themselves once per repetition (timed), leaving their setup out. The
// median of the repetitions is reported.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

inline int g_reps = 3;  // QRX_BENCH_REPS

template <class F>
benchmark::internal::Benchmark* add(const std::string& name, F fn, bool timed = false, int reps = 0) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond);
    b->Repetitions(reps ? reps : g_reps)->ReportAggregatesOnly(true);
    return timed ? b->Iterations(1)->UseManualTime() : b->UseRealTime();
}

// Reads the settings every benchmark program takes: the repetitions (QRX_BENCH_REPS, at least
// 1) into g_reps, and the data folder made by qrx_bench_gen (QRX_BENCH_DIR), which it returns;
// empty, after saying so, when no folder is named.
inline std::string readSettings(const char* made = "qrx_bench_gen") {
    const char* reps = std::getenv("QRX_BENCH_REPS");
    g_reps = std::max(1, std::stoi(reps && *reps ? reps : "3"));
    const char* dir = std::getenv("QRX_BENCH_DIR");
    if (!dir || !*dir) std::fprintf(stderr, "QRX_BENCH_DIR must name the folder made by %s\n", made);
    return dir ? dir : "";
}

}  // namespace bench
