// The month's automatic destination entries (P_TRA) and the nature-versus-function analysis
// (R_AG) on the company made of the generated voucher lines (see qrx_bench_gen), beside
// SQLite computing the same sums.
//
// The company is made in QRX_BENCH_DIR/destinations as for the balances (the chart holds
// every account the lines use, the file maintenance builds the accumulators); then, once per
// data folder (the file "destinations" says so), its own chart is given its destinations:
// the destination accounts of the template chart are cleared and 200 expense accounts of
// class 6 (movement accounts, those the lines use first, classes 60, 61 and 69 last; accounts
// of class 65 without movement added to the chart when it has fewer) get a
// destination debit account of classes 90 to 97 and a destination credit account of class
// 79, both movement accounts, in turn. Its lines go, as they stand, into
// destinations.sqlite beside it, with the same destinations.
// - P_TRA of month 06, shared, timed as the menu entry runs it after its confirmation: the
//   run lock, the checks, the destination list (its work table `tmptra`), the lines, their
//   accounts checked, the look for an earlier voucher, the voucher written and posted.
//   Untimed, the voucher is deleted again through the voucher deletion, so that every
//   repetition starts from the same totals.
// - R_AG accumulated through month 13 (every line of the year read), local currency, into
//   its work table `tmpag`.
// - SQLite: the month's movement of every account with destinations, in local currency and
//   in dollars, converted line by line as posting converts them; and the analysis' sums by
//   account and function column. Amounts are summed as integers (cents, rates in units of
//   10^-5), so that both sides must agree to the cent: after the timed runs every row is
//   compared, and a difference is reported as the benchmark's error.
//
//   QRX_BENCH_DIR=DIR qrx_bench_destinations [benchmark options]
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "bench/company.h"
#include "bench/registration.h"
#include "bench/sqlite_schema.h"
#include "bench/vou_data.h"
#include "processes/adjustment.h"
#include "processes/destinations.h"
#include "reports/nature_function.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/script.h"

using namespace bench;
namespace fs = std::filesystem;
using store::Decimal;

namespace {

std::string g_dir;
app::Context* g_ctx = nullptr;
const int kMonth = 6;  // kScanMonth
const int kYear = 13;  // the accumulated analysis of the whole year
constexpr std::size_t kAccounts = 200;
constexpr double kTransferTargetMs = 1000;
constexpr double kAnalysisTargetMs = 500;

fs::path startFolder() { return fs::path(g_dir) / "destinations"; }
std::string sqlitePath() { return (startFolder() / "destinations.sqlite").string(); }

// ---------------------------------------------------------------- the company's destinations

bool excludedByTheAnalysis(const std::string& code) {
    const std::string c = code.substr(0, 2);
    return c == "60" || c == "61" || c == "69";
}

// Gives 200 class-6 accounts their destinations (see above).
void setDestinations(const fs::path& start) {
    app::Context ctx;
    openShared(ctx, start);
    std::set<std::string> used;  // accounts the lines use
    ctx.store.in("vou", [&](store::WorkArea& vou) {
        const store::Field cuenta = vou.field("CUENTA");
        vou.setOrder(0);
        for (vou.goTop(); !vou.eof(); vou.skip()) used.insert(std::string(vou.text(cuenta)));
    });
    std::vector<std::string> expenses, functions, credits;
    std::vector<std::uint32_t> withDestinations;
    int added = 0;
    ctx.store.in("plan", [&](store::WorkArea& plan) {
        plan.setOrder(1);
        for (plan.goTop(); !plan.eof(); plan.skip()) {
            if (plan.deleted()) continue;
            const std::string code(plan.text("CUENTA"));
            if (!app::blank(plan.text("TDEBE")) || !app::blank(plan.text("THABER")))
                withDestinations.push_back(plan.recno());
            if (app::rtrim(plan.text("BD")) != "3") continue;
            if (code[0] == '6') expenses.push_back(code);
            else if (code[0] == '9' && code[1] >= '0' && code[1] <= '7') functions.push_back(code);
            else if (code.compare(0, 2, "79") == 0) credits.push_back(code);
        }
        if (functions.empty() || credits.empty()) throw std::runtime_error("the chart has no function or 79 accounts");
        // The accounts the lines use first, those the analysis leaves out last.
        std::stable_sort(expenses.begin(), expenses.end(), [&](const std::string& a, const std::string& b) {
            return std::make_pair(excludedByTheAnalysis(a), !used.count(a)) <
                   std::make_pair(excludedByTheAnalysis(b), !used.count(b));
        });
        // Too few: expense accounts of class 65 without movement are added.
        for (int n = 1; expenses.size() < kAccounts && n < 100; ++n) {
            const std::string code = app::padded("6599" + std::string(n < 10 ? "0" : "") + std::to_string(n), 10);
            if (plan.seek(store::Value(code), false)) continue;
            if (!store::ADD_REC(ctx.store, 0)) throw std::runtime_error("chart held");
            plan.put("CUENTA", store::Value(code));
            plan.put("NOMBRE", store::Value("GASTO ADICIONAL " + app::rtrim(code)));
            plan.put("BD", store::Value("3"));
            plan.put("RNF", store::Value("N"));
            plan.unlock();
            expenses.push_back(code);
            ++added;
        }
        expenses.resize(kAccounts);
        for (std::uint32_t r : withDestinations) {
            plan.go(r);
            if (!store::REC_LOCK(ctx.store, 0)) throw std::runtime_error("chart record held");
            plan.put("TDEBE", store::Value(std::string()));
            plan.put("THABER", store::Value(std::string()));
            plan.unlock();
        }
        for (std::size_t i = 0; i < expenses.size(); ++i) {
            if (!plan.seek(store::Value(expenses[i]), false)) throw std::runtime_error("account lost: " + expenses[i]);
            if (!store::REC_LOCK(ctx.store, 0)) throw std::runtime_error("chart record held");
            plan.put("TDEBE", store::Value(functions[i % functions.size()]));
            plan.put("THABER", store::Value(credits[i % credits.size()]));
            plan.unlock();
        }
    });
    ctx.store.commitAll();
    std::size_t moved = 0;
    for (const std::string& e : expenses) moved += used.count(e);
    std::printf(
        "destinations on %zu class-6 accounts (%zu of them used by the lines, %d added to the chart), to %zu "
        "function accounts and %zu of class 79\n",
        expenses.size(), moved, added, functions.size(), credits.size());
    ctx.store.closeAll();
}

// The chart's destinations in SQLite (table dest: account, destination debit and credit).
void destinationsToSqlite(const fs::path& start, SqliteDb& db) {
    store::Store s;
    store::WorkArea* plan = s.use((companyFolder(start) / "zdr_plan").string(), "plan", true, true, true);
    db.exec("DROP TABLE IF EXISTS dest; CREATE TABLE dest (cuenta TEXT PRIMARY KEY, tdebe TEXT, thaber TEXT, bd TEXT)");
    Stmt ins(db, "INSERT INTO dest VALUES (?, ?, ?, ?)");
    db.exec("BEGIN");
    for (plan->goTop(); !plan->eof(); plan->skip()) {
        if (plan->deleted() || app::blank(plan->text("TDEBE"))) continue;
        ins.reset();
        ins.bindText(1, app::rtrim(plan->text("CUENTA")));
        ins.bindText(2, app::rtrim(plan->text("TDEBE")));
        ins.bindText(3, app::rtrim(plan->text("THABER")));
        ins.bindText(4, app::rtrim(plan->text("BD")));
        ins.step();
    }
    db.exec("COMMIT");
}

void prepareCompany() {
    const fs::path start = startFolder();
    makeMaintainedCompany(g_dir, start);
    const fs::path marker = start / "destinations";
    if (fs::exists(marker)) return;
    const double t0 = nowSeconds();
    setDestinations(start);
    const std::uint64_t lines = linesToSqlite(start, sqlitePath());
    SqliteDb db(sqlitePath());
    db.exec("CREATE INDEX vou_v2 ON vou (mesv, cuenta)");
    destinationsToSqlite(start, db);
    std::ofstream(marker) << "destinations set, " << lines << " lines in destinations.sqlite\n";
    std::printf("destinations and destinations.sqlite prepared in %.1f s\n", nowSeconds() - t0);
}

// ---------------------------------------------------------------- this program

// The whole process of month 06 as the menu entry runs it after its confirmation; the
// destination list it wrote, in `plan`.
processes::DestinationRun transfer(app::Context& ctx, processes::DestinationSettings& settings,
                                   processes::DestinationPlan& plan) {
    processes::RunLock running(ctx);
    if (!running.held()) throw std::runtime_error("the run lock was not given");
    platform::Result<processes::DestinationSettings> s = processes::prepareDestinations(ctx);
    if (!s) throw std::runtime_error(s.message());
    settings = s.value();
    plan = processes::computeDestinations(ctx, settings);
    const std::vector<processes::DestinationLine> lines = processes::destinationLines(plan, settings.loss);
    if (lines.empty()) throw std::runtime_error("no destination line");
    if (const auto wrong = processes::wrongDestinations(ctx, lines); !wrong.empty())
        throw std::runtime_error("destination accounts that are not movement accounts: " + wrong.front());
    if (!processes::earlierDestinations(ctx, settings).empty())
        throw std::runtime_error("month 06 has a destination voucher already");
    processes::DestinationRun r = processes::runDestinations(ctx, settings, plan);
    if (!r.ok()) throw std::runtime_error(r.failure);
    return r;
}

processes::DestinationPlan g_plan;  // the list of the last run

void destinations(benchmark::State& st) {
    app::Context& ctx = *g_ctx;
    app::setWorkingMonth(ctx, kMonth);
    // A voucher a run that stopped half-way left behind is deleted first, untimed.
    if (platform::Result<processes::DestinationSettings> s = processes::prepareDestinations(ctx); s)
        if (auto gone =
                processes::removeEarlierDestinations(ctx, s.value(), processes::earlierDestinations(ctx, s.value()));
            !gone) {
            st.SkipWithError(gone.message().c_str());
            return;
        }
    st.SetLabel("Destination entries `P_TRA` of month 06, the whole process, one voucher (" +
                std::to_string(kAccounts) + " class-6 accounts with destinations)");
    for (auto _ : st) {
        processes::DestinationSettings settings;
        processes::DestinationRun r;
        double t0 = nowSeconds(), c0 = cpuSeconds();
        try {
            r = transfer(ctx, settings, g_plan);
        } catch (const std::exception& e) {
            st.SkipWithError(e.what());
            break;
        }
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
        st.counters["rows"] = r.written;
        if (auto gone =
                processes::removeEarlierDestinations(ctx, settings, processes::earlierDestinations(ctx, settings));
            !gone) {
            st.SkipWithError(gone.message().c_str());
            break;
        }
    }
    st.counters["target_ms"] = kTransferTargetMs;
}

reports::Choice accumulated() {
    reports::Choice c;
    c.period = 2;
    c.currency = 1;
    return c;
}

void analysis(benchmark::State& st) {
    app::Context& ctx = *g_ctx;
    app::setWorkingMonth(ctx, kYear);
    st.SetLabel("Nature versus function `R_AG` accumulated through month 13, local currency, into `tmpag`");
    const reports::Declaration d = reports::natureFunction(ctx);
    std::uint32_t rows = 0;
    for (auto _ : st) {
        reports::Run run(ctx, accumulated());
        double t0 = nowSeconds(), c0 = cpuSeconds();
        rows = reports::compute(d, run);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = rows;
    st.counters["target_ms"] = kAnalysisTargetMs;
}

// ---------------------------------------------------------------- SQLite

// Cents and rate units of a line, and a quotient rounded half away from zero as the
// program rounds.
const char* const kCents = "CAST(round(v.debe * 100) AS INTEGER) - CAST(round(v.haber * 100) AS INTEGER)";
const char* const kRate = "CAST(round(v.tc * 100000) AS INTEGER)";
std::string divRound(const std::string& num, const std::string& den) {
    return "(CASE WHEN (" + num + ") >= 0 THEN (2 * (" + num + ") + (" + den + ")) / (2 * (" + den +
           ")) ELSE -((-2 * (" + num + ") + (" + den + ")) / (2 * (" + den + "))) END)";
}

// The month's movement of every account with destinations: local cents and dollar cents,
// each line converted as posting converts it (localOf, dollarOf).
std::string transferSql() {
    const std::string net = std::string("(") + kCents + ")", rate = std::string("(") + kRate + ")";
    return "SELECT v.cuenta, sum(CASE WHEN v.moneda = 'D' THEN " + divRound(net + " * " + rate, "100000") + " ELSE " +
           net + " END), sum(CASE WHEN v.moneda = 'D' THEN " + net + " WHEN " + rate + " = 0 THEN 0 ELSE " +
           divRound(net + " * 100000", rate) +
           " END) FROM vou v JOIN dest d ON d.cuenta = v.cuenta WHERE v.mesv = ? GROUP BY v.cuenta";
}

// The analysis' sums by account and function column in local currency, in units of 10^-7
// (a dollar line's amount times its rate, unrounded, as the analysis adds them).
std::string analysisSql() {
    const std::string net = std::string("(") + kCents + ")", rate = std::string("(") + kRate + ")";
    return "SELECT v.cuenta, substr(d.tdebe, 2, 1), sum(CASE WHEN v.moneda = 'D' THEN " + net + " * " + rate +
           " ELSE " + net +
           " * 100000 END) FROM vou v JOIN dest d ON d.cuenta = v.cuenta"
           " WHERE v.mesv <= ? AND substr(v.cuenta, 1, 1) = '6' AND substr(v.cuenta, 1, 2) NOT IN ('60', '61', '69')"
           " AND substr(d.tdebe, 1, 1) = '9' GROUP BY v.cuenta";
}

struct Sums {
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> byAccount;  // trimmed code
    std::map<std::string, int> column;
};

Sums runSql(SqliteDb& db, const std::string& sql, const std::string& month, bool withColumn) {
    Sums s;
    Stmt q(db, sql);
    q.bindText(1, month);
    while (q.step()) {
        const std::string code = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0));
        if (withColumn) {
            s.column[code] = sqlite3_column_text(q.get(), 1)[0] - '0';
            s.byAccount[code] = {sqlite3_column_int64(q.get(), 2), 0};
        } else {
            s.byAccount[code] = {sqlite3_column_int64(q.get(), 1), sqlite3_column_int64(q.get(), 2)};
        }
    }
    return s;
}

std::string cents(std::int64_t c) { return Decimal::fromUnits(c, 2).toFixed(2); }

// A sum of units of 10^-7 to the cent, half away from zero.
std::int64_t toCents(std::int64_t units) {
    return units >= 0 ? (units + 50000) / 100000 : -((-units + 50000) / 100000);
}

// The list of the last P_TRA run against SQLite's sums: the differences, empty when none.
std::string compareTransfer(const Sums& q) {
    std::string diff;
    std::size_t moved = 0;
    for (const processes::DestinationRow& r : g_plan.rows) {
        auto it = q.byAccount.find(app::rtrim(r.cuenta));
        const std::int64_t local = it == q.byAccount.end() ? 0 : it->second.first;
        const std::int64_t dollars = it == q.byAccount.end() ? 0 : it->second.second;
        if (it != q.byAccount.end()) ++moved;
        if (r.monto.toFixed(2) != cents(local) || r.montod.toFixed(2) != cents(dollars))
            diff = app::rtrim(r.cuenta) + ": " + r.monto.toFixed(2) + "/" + r.montod.toFixed(2) + " here, " +
                   cents(local) + "/" + cents(dollars) + " in SQLite";
    }
    if (diff.empty() && moved != q.byAccount.size())
        diff = std::to_string(q.byAccount.size()) + " accounts in SQLite, " + std::to_string(moved) + " matched here";
    if (g_plan.rows.empty()) diff = "the destination list was not computed";
    return diff;
}

// Our tmpag against SQLite's sums.
std::string compareAnalysis(const Sums& q, std::uint32_t& rows) {
    app::setWorkingMonth(*g_ctx, kYear);
    reports::Run run(*g_ctx, accumulated());
    reports::compute(reports::natureFunction(*g_ctx), run);
    store::Store reader;
    store::WorkArea* t = reader.use(app::host(app::inFolder(g_ctx->TMPRUTA, "tmpag")), "t", true);
    std::map<std::string, std::int64_t> expected;  // rows SQLite gives: cents not 0
    std::array<std::int64_t, 10> columns{};
    for (const auto& [code, sums] : q.byAccount) {
        const std::int64_t c = toCents(sums.first);
        columns[static_cast<std::size_t>(q.column.at(code))] += sums.first;
        if (c != 0) expected[code] = c;
    }
    std::string diff;
    rows = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
        ++rows;
        const std::string code = app::rtrim(t->text("CUENTA"));
        if (code == "8") continue;
        if (code == "9") {
            for (int c = 0; c < 10; ++c)
                if (t->num("M9" + std::to_string(c)).toFixed(2) != cents(toCents(columns[static_cast<std::size_t>(c)])))
                    diff = "column 9" + std::to_string(c) + " of the totals differs";
            continue;
        }
        auto it = expected.find(code);
        if (it == expected.end()) {
            diff = code + " is not in SQLite's rows";
            continue;
        }
        const std::string m = "M9" + std::to_string(q.column.at(code));
        if (t->num(m).toFixed(2) != cents(it->second) || t->num("TOTAL").toFixed(2) != cents(it->second))
            diff = code + ": " + t->num(m).toFixed(2) + " here, " + cents(it->second) + " in SQLite";
        expected.erase(it);
    }
    if (!expected.empty()) diff = expected.begin()->first + " has no row here";
    return diff;
}

void sqliteTransfer(benchmark::State& st) {
    SqliteDb db(sqlitePath());
    const std::string sql = transferSql();
    Sums sums;
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        sums = runSql(db, sql, app::monthCode(kMonth), false);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = static_cast<double>(sums.byAccount.size());
    if (const std::string diff = compareTransfer(sums); !diff.empty())
        st.SkipWithError(("the month's movements differ: " + diff).c_str());
}

void sqliteAnalysis(benchmark::State& st) {
    SqliteDb db(sqlitePath());
    const std::string sql = analysisSql();
    Sums sums;
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        sums = runSql(db, sql, app::monthCode(kYear), true);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    std::uint32_t rows = 0;
    if (const std::string diff = compareAnalysis(sums, rows); !diff.empty())
        st.SkipWithError(("the analyses differ: " + diff).c_str());
    st.counters["rows"] = rows;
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
        prepareCompany();
        openForReports(ctx, startFolder());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    add("destinations/month_06/shared", destinations, true);
    add("sqlite/destinations/month_06/shared", sqliteTransfer, true);
    add("nature_function/accumulated/shared", analysis, true);
    add("sqlite/nature_function/accumulated/shared", sqliteAnalysis, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx.store.closeAll();
    return 0;
}
