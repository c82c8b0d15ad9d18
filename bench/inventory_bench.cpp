// Benchmark of the electronic inventory and balance book (book 3) on the generated voucher
// lines (see qrx_bench_gen). The company is made in QRX_BENCH_DIR/inventory as for the other
// report benchmarks and maintained (accumulators and cancellation months as posting keeps
// them), opened shared as the program opens it, and every component of book 3 at 31/12 is
// computed into records (the statements, the trial balance, the class-10 balances and the
// documents open at the balance date of every class), without writing files. Target: 3 s.
//
//   QRX_BENCH_DIR=DIR qrx_bench_inventory [benchmark options]
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/month.h"
#include "bench/company.h"
#include "bench/registration.h"
#include "bench/vou_data.h"
#include "sunat/inventory.h"
#include "ui/backend.h"
#include "ui/script.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
app::Context* g_ctx = nullptr;

fs::path startFolder() { return fs::path(g_dir) / "inventory"; }

void yearEnd(benchmark::State& st) {
    app::Context& ctx = *g_ctx;
    app::setWorkingMonth(ctx, 12);
    sunat::BookSettings s;
    s.ruc = "20601234565";
    s.year = 2026;
    s.month = 12;
    std::size_t records = 0;
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        records = 0;
        for (const auto& [book, lines] : sunat::inventoryRecords(ctx, s)) records += lines.size();
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = static_cast<double>(records);
    st.counters["target_ms"] = 3000;
    st.SetLabel("Book 3 (inventory and balance) at 31/12: every component's records");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_dir = bench::readSettings();
    if (g_dir.empty()) return 2;
    ui::install(std::make_shared<ui::ScriptBackend>());
    app::Context ctx;
    ui::connectStore(ctx.store);
    g_ctx = &ctx;
    try {
        makeMaintainedCompany(g_dir, startFolder());
        openForReports(ctx, startFolder());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    add("inventory/book3/year/shared", yearEnd, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx.store.closeAll();
    return 0;
}
