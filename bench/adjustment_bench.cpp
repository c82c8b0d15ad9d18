// The month's foreign-currency adjustment (the four phases of P_ACME) on the company made of
// the generated voucher lines (see qrx_bench_gen), with where its time goes.
//
// The company is made in QRX_BENCH_DIR/adjustment as for the balances (the chart holds every
// account the lines use, the file maintenance builds the accumulators). The generated lines
// hold few open dollar documents, so this copy is given its own: the vouchers that create
// open documents of months "00" to "06" (sales and purchases) are turned into dollar
// vouchers, spread evenly over the documents, until month 06 has 20,000 open dollar
// documents per million lines (as the adjustment's first phase selects them: an account
// analysed by documents, of assets or liabilities, not kept in dollars; a dollar line with
// a rate through the month; not cancelled at its end); the file maintenance then builds the
// accumulators again. Done once per data folder (the file "dollars" says how many there
// are); the shared generated data is not touched.
//
// Each repetition runs in a child process: the company opened shared as the program opens
// it, month 06 with its closing rates; timed, the whole process as the menu entry runs it
// after its confirmation (the run lock, the checks, the look for an earlier run, the four
// phases: numbers, rows, work tables, every line written and posted). Then, untimed, its
// vouchers are deleted again through the voucher deletion, so that every repetition starts
// from the same totals. The deleted lines stay in the table until a maintenance packs it:
// the next start of the program runs the file maintenance first, so that a second run of
// the program measures the same company.
//
// Rows: the whole process (target 3 s), then each phase split into its rows (the company
// read, the work table) and its lines written and posted, measured inside the same runs.
//
//   QRX_BENCH_DIR=DIR qrx_bench_adjustment [benchmark options]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "bench/company.h"
#include "bench/registration.h"
#include "bench/vou_data.h"
#include "processes/adjustment.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/script.h"
#include "vouchers/maintenance.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
const int kMonth = 6;                           // kScanMonth
const std::string kMonthCode = "06";            //
constexpr double kTargetMs = 3000;              // the whole process
constexpr double kDocumentsPerMillion = 20000;  // open dollar documents of the month

fs::path startFolder() { return fs::path(g_dir) / "adjustment"; }

// ---------------------------------------------------------------- the company's dollar documents

struct Census {
    std::uint64_t lines = 0;
    std::uint64_t openDollar = 0;  // open dollar documents of the month, as phase 1 selects them
    // The vouchers that create open local documents of the month (their first line's
    // voucher, with a rate), one per document, in record order.
    std::vector<std::string> candidates;
};

std::string voucherOf(store::WorkArea& vou, store::Field mesv, store::Field t, store::Field number) {
    return std::string(vou.text(mesv)) + std::string(vou.text(t)) + std::to_string(vou.num(number).toInt());
}

Census census(const fs::path& start) {
    store::Store s;
    const fs::path company = companyFolder(start);
    // Accounts analysed by documents, of assets or liabilities, not kept in dollars.
    std::set<std::string> revalued;
    {
        store::WorkArea* plan = s.use((company / "zdr_plan").string(), "plan", true, true, true);
        plan->forEach([&] {
            const std::string sd = app::rtrim(plan->text("SD")), rnf = app::rtrim(plan->text("RNF"));
            if (!plan->deleted() && plan->text("CTA") == "S" && sd != "S" && (rnf == "A" || rnf == "P"))
                revalued.insert(plan->text("CUENTA"));
        });
    }
    struct Group {
        std::uint32_t first = 0;  // record of the first line
        std::string voucher;      // its voucher, when its month is through the adjusted one and it has a rate
        std::string mesc;
        bool dollar = false;
    };
    std::unordered_map<std::string, Group> groups;
    std::vector<std::string> order;  // group keys by their first line
    Census c;
    store::WorkArea* vou = s.use((company / "zdr_vou").string(), "vou", true, true, true);
    const store::Field cuenta = vou->field("CUENTA"), rut = vou->field("RUT"), doc = vou->field("DOC"),
                       numero = vou->field("NUMERO"), mesv = vou->field("MESV"), t = vou->field("T"),
                       number = vou->field("VOU"), moneda = vou->field("MONEDA"), tc = vou->field("TC"),
                       mesc = vou->field("MESC");
    vou->setOrder(0);
    for (vou->goTop(); !vou->eof(); vou->skip()) {
        if (vou->deleted()) continue;
        ++c.lines;
        if (app::blank(vou->text(rut)) || !revalued.count(std::string(vou->text(cuenta)))) continue;
        std::string key = std::string(vou->text(cuenta)) + std::string(vou->text(rut)) + std::string(vou->text(doc)) +
                          std::string(vou->text(numero));
        auto [g, added] = groups.try_emplace(key);
        const std::string m(vou->text(mesv));
        const bool inMonths = m >= "00" && m <= kMonthCode;
        const bool rated = !vou->num(tc).isZero();
        if (added) {
            g->second.first = vou->recno();
            g->second.mesc = vou->text(mesc);
            if (inMonths && rated) g->second.voucher = voucherOf(*vou, mesv, t, number);
            order.push_back(key);
        }
        if (inMonths && rated && vou->text(moneda) == "D") g->second.dollar = true;
    }
    for (const std::string& key : order) {
        const Group& g = groups.at(key);
        const bool open = app::blank(g.mesc) || g.mesc > kMonthCode;
        if (!open) continue;
        if (g.dollar) ++c.openDollar;
        else if (!g.voucher.empty()) c.candidates.push_back(g.voucher);
    }
    return c;
}

// Turns these vouchers into dollar vouchers (every line's currency "D", its rate and
// amounts kept). Only MONEDA is written, which no order of the lines holds.
void toDollars(const fs::path& start, const std::set<std::string>& vouchers) {
    store::Store s;
    store::WorkArea* vou = s.use((companyFolder(start) / "zdr_vou").string(), "vou", false);
    const store::Field mesv = vou->field("MESV"), t = vou->field("T"), number = vou->field("VOU"),
                       moneda = vou->field("MONEDA");
    vou->setOrder(0);
    for (vou->goTop(); !vou->eof(); vou->skip())
        if (vouchers.count(voucherOf(*vou, mesv, t, number))) vou->put(moneda, store::Value("D"));
    vou->commit();
    s.closeAll();
}

void maintain(const fs::path& start) {
    app::Context ctx;
    openShared(ctx, start);
    auto done = vouchers::maintainFiles(ctx);
    if (!done) throw std::runtime_error(done.message());
    ctx.store.closeAll();
}

// The company of this benchmark, made once: the open dollar documents the month needs.
// Returns how many it has.
std::uint64_t prepareCompany() {
    const fs::path start = startFolder();
    makeMaintainedCompany(g_dir, start);
    const fs::path marker = start / "dollars";
    if (fs::exists(marker)) {
        if (fs::exists(start / "dirty")) {
            // The deleted lines of the last program run packed away.
            const double t0 = nowSeconds();
            maintain(start);
            fs::remove(start / "dirty");
            std::printf("company packed by the file maintenance in %.1f s\n", nowSeconds() - t0);
        }
        std::uint64_t n = 0;
        std::ifstream(marker) >> n;
        return n;
    }
    const double t0 = nowSeconds();
    Census c = census(start);
    const auto wanted = static_cast<std::uint64_t>(kDocumentsPerMillion * static_cast<double>(c.lines) / 1e6);
    std::printf("%llu lines: %llu open dollar documents in month %s, %zu open local ones\n",
                static_cast<unsigned long long>(c.lines), static_cast<unsigned long long>(c.openDollar),
                kMonthCode.c_str(), c.candidates.size());
    if (c.openDollar < wanted && !c.candidates.empty()) {
        const std::size_t more = std::min<std::size_t>(wanted - c.openDollar, c.candidates.size());
        std::set<std::string> chosen;
        for (std::size_t i = 0; i < more; ++i) chosen.insert(c.candidates[i * c.candidates.size() / more]);
        toDollars(start, chosen);
        maintain(start);
        c = census(start);
    }
    std::ofstream(marker) << c.openDollar << "\n";
    std::printf("company given %llu open dollar documents in month %s (%llu wanted) in %.1f s\n",
                static_cast<unsigned long long>(c.openDollar), kMonthCode.c_str(),
                static_cast<unsigned long long>(wanted), nowSeconds() - t0);
    return c.openDollar;
}

// ---------------------------------------------------------------- the runs

// The closing rates of the month, as the parameter screen writes them.
void setRates(app::Context& ctx) {
    store::WorkArea& var = ctx.store.select("var");
    var.goTop();
    if (!store::REC_LOCK(ctx.store, 0)) throw std::runtime_error("zdr_var bloqueado");
    var.put("TCC06", store::Value(store::Decimal::of("3.25100")));
    var.put("TCV06", store::Value(store::Decimal::of("3.25600")));
    var.unlock();
}

// What each run measured: its wall and CPU seconds, then per phase its rows' and its lines'
// wall seconds, the lines it wrote, its rows' and its lines' CPU seconds.
enum Measure { kWall, kCpu, kPhase0 };
constexpr int kPerPhase = 5;  // rows and lines seconds, lines written, rows and lines CPU seconds
std::vector<std::vector<double>> g_runs;
std::uint64_t g_documents = 0;

std::vector<double> oneRun() {
    ui::install(std::make_shared<ui::ScriptBackend>());
    app::Context ctx;
    ui::connectStore(ctx.store);
    openForReports(ctx, startFolder());
    app::setWorkingMonth(ctx, kMonth);
    setRates(ctx);
    // Vouchers a run that stopped half-way left behind are deleted first, untimed.
    if (platform::Result<processes::Settings> s = processes::prepare(ctx); s)
        if (auto gone = processes::removeEarlierRun(ctx, processes::earlierRun(ctx, s.value())); !gone)
            throw std::runtime_error(gone.message());
    const double t0 = nowSeconds(), c0 = cpuSeconds();
    processes::Settings settings;
    processes::RunResult done;
    {
        processes::RunLock running(ctx);
        if (!running.held()) throw std::runtime_error("the run lock was not given");
        platform::Result<processes::Settings> s = processes::prepare(ctx);
        if (!s) throw std::runtime_error(s.message());
        settings = s.value();
        if (!processes::earlierRun(ctx, settings).empty()) throw std::runtime_error("the month was adjusted already");
        done = processes::runAdjustment(ctx, settings);
    }
    const double t = nowSeconds() - t0, c = cpuSeconds() - c0;
    if (!done.ok()) throw std::runtime_error(done.failure);
    std::vector<double> m = {t, c};
    for (const processes::PhaseDone& p : done.phases) {
        m.push_back(p.rowsSeconds);
        m.push_back(p.linesSeconds);
        m.push_back(p.written);
        m.push_back(p.rowsCpuSeconds);
        m.push_back(p.linesCpuSeconds);
        std::fprintf(stderr, "  %s: %d lines, rows %.3f s, lines %.3f s\n", processes::phaseName(p.phase).c_str(),
                     p.written, p.rowsSeconds, p.linesSeconds);
    }
    if (done.phases.size() != static_cast<std::size_t>(processes::kPhases))
        throw std::runtime_error("not every phase ran");
    if (auto gone = processes::removeEarlierRun(ctx, processes::earlierRun(ctx, settings)); !gone)
        throw std::runtime_error(gone.message());
    ctx.store.closeAll();
    return m;
}

void adjustment(benchmark::State& st) {
    for (auto _ : st) {
        std::ofstream(startFolder() / "dirty") << "adjustment vouchers written and deleted\n";
        std::vector<double> m;
        ChildRun r = inChildMeasured(oneRun, m);
        if (!r.ok || m.size() != static_cast<std::size_t>(kPhase0 + kPerPhase * processes::kPhases)) {
            st.SkipWithError("the adjustment failed");
            break;
        }
        g_runs.push_back(m);
        st.SetIterationTime(m[kWall]);
        st.counters["cpu_ms"] = m[kCpu] * 1e3;
        st.counters["peak_mb"] = static_cast<double>(r.peakKb) / 1024.0;
        double lines = 0;
        for (int p = 0; p < processes::kPhases; ++p) {
            const double* q = &m[static_cast<std::size_t>(kPhase0 + kPerPhase * p)];
            st.counters["phase" + std::to_string(p + 1) + "_rows_ms"] = q[0] * 1e3;
            st.counters["phase" + std::to_string(p + 1) + "_lines_ms"] = q[1] * 1e3;
            lines += q[2];
        }
        st.counters["rows"] = lines;
        st.counters["open_dollar_documents"] = static_cast<double>(g_documents);
        st.counters["target_ms"] = kTargetMs;
    }
}

// A part of the runs measured above: repetition i reports what run i measured.
void part(benchmark::State& st, int phase, bool lines) {
    static std::map<std::pair<int, bool>, std::size_t> next;
    for (auto _ : st) {
        std::size_t& i = next[{phase, lines}];
        if (i >= g_runs.size()) {
            st.SkipWithError("the adjustment failed");
            break;
        }
        const std::vector<double>& m = g_runs[i++];
        const double* q = &m[static_cast<std::size_t>(kPhase0 + kPerPhase * phase)];
        st.SetIterationTime(lines ? q[1] : q[0]);
        st.counters["cpu_ms"] = (lines ? q[4] : q[3]) * 1e3;
        if (lines) st.counters["rows"] = q[2];
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_dir = bench::readSettings();
    if (g_dir.empty()) return 2;
    try {
        g_documents = prepareCompany();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    add(
        "adjustment/month_06/shared",
        [](benchmark::State& st) {
            st.SetLabel("Foreign-currency adjustment `P_ACME` of month 06, the whole process, four vouchers (" +
                        std::to_string(g_documents) + " open dollar documents)");
            adjustment(st);
        },
        true);
    static const char* const kPhaseText[processes::kPhases] = {
        "phase 1 “DCP” (the open dollar documents)",
        "phase 2 “Diferencia de cambio” (documents cancelled in the month)", "phase 3 “DCS” (accounts kept in dollars)",
        "phase 4 “Ajuste por Conversión a M/E” (dollar equivalents)"};
    for (int p = 0; p < processes::kPhases; ++p)
        for (bool lines : {false, true}) {
            const std::string label =
                std::string("— of which ") + kPhaseText[p] +
                (lines ? ": its lines written and posted" : ": its rows (the company read, the work table `tmpme`)");
            add(
                "adjustment/month_06/phase" + std::to_string(p + 1) + (lines ? "/lines" : "/rows"),
                [p, lines, label](benchmark::State& st) {
                    st.SetLabel(label);
                    part(st, p, lines);
                },
                true);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
