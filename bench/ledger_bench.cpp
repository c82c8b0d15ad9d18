// Benchmarks of the general ledger and the cash and bank book on the generated voucher lines
// (see qrx_bench_gen), beside SQLite computing the same work table.
//
// The company is made in QRX_BENCH_DIR/ledger as for the posting benchmarks (the chart holds
// every account the lines use) and the file maintenance builds its accumulators, so that the
// monthly ledger has its opening-balance rows (a fresh copy of the maintained company, see
// makeMaintainedCompany); SQLite works on its own copy of vou.sqlite in that folder. The
// company is then opened shared as the program opens it:
// - the analytic ledger of every account ("0" to "99") for month 06, and accumulated through
//   "13" (the whole year): its work table tmplma with the running balances and its index TMP;
// - for information, the summary ledger of month 06 and the cash and bank book of the year;
// - SQLite: the same analytic work table from vou.sqlite by INSERT ... SELECT, the running
//   balance by a window function (SUM() OVER the account's rows in date order), the opening
//   rows from the chart's balances before the month, the account and counterparty names
//   joined; after the timed runs both work tables are compared (rows and the sum of every
//   running balance) and a difference is reported as the benchmark's error.
//
//   QRX_BENCH_DIR=DIR qrx_bench_ledger [benchmark options]
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "bench/company.h"
#include "bench/registration.h"
#include "bench/sqlite_schema.h"
#include "bench/vou_data.h"
#include "masters/chart.h"
#include "reports/cash_bank.h"
#include "reports/ledger.h"
#include "ui/backend.h"
#include "ui/script.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
app::Context* g_ctx = nullptr;
const int kMonth = 6;  // kScanMonth
const int kYear = 13;  // the accumulated ledger of the whole year

fs::path startFolder() { return fs::path(g_dir) / "ledger"; }
fs::path sqlitePath() { return startFolder() / "ledger.sqlite"; }

reports::Choice everyAccount(int period) {
    reports::Choice c;
    c.period = period;
    c.fromAccount = "0";
    c.toAccount = "99";
    return c;
}

// One computation of a book into its work table, timed.
void book(benchmark::State& st, const reports::Declaration& d, int month, int period) {
    app::Context& ctx = *g_ctx;
    app::setWorkingMonth(ctx, month);
    std::uint32_t rows = 0;
    for (auto _ : st) {
        reports::Run run(ctx, everyAccount(period));
        double t0 = nowSeconds(), c0 = cpuSeconds();
        rows = reports::compute(d, run);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = rows;
}

// ---------------------------------------------------------------- SQLite

// The chart (names, bank data, level and the balance before the month in local
// currency) and the counterparties in the SQLite database, and the work table.
void prepareSqlite(SqliteDb& db, int month) {
    db.exec("CREATE INDEX IF NOT EXISTS ledger_v2 ON vou (mesv, cuenta, t, vou)");
    db.exec(
        "DROP TABLE IF EXISTS lplan; DROP TABLE IF EXISTS lpc; DROP TABLE IF "
        "EXISTS tmplma;"
        "CREATE TABLE lplan (cuenta TEXT PRIMARY KEY, nombre TEXT, bd TEXT, "
        "bancoef TEXT, bctacte TEXT,"
        " odebe NUMERIC, ohaber NUMERIC);"
        "CREATE TABLE lpc (rut TEXT PRIMARY KEY, rs TEXT);"
        "CREATE TABLE tmplma (vou NUMERIC, cuenta TEXT, debe NUMERIC, haber "
        "NUMERIC, glosa TEXT, t TEXT,"
        " fecha TEXT, saldo NUMERIC, numero TEXT, doc TEXT, fechad TEXT, rut "
        "TEXT, rs TEXT, tc NUMERIC,"
        " fechav TEXT, moneda TEXT, mpago TEXT, nombre TEXT, bancoef TEXT, "
        "bctacte TEXT)");
    app::Context& ctx = *g_ctx;
    app::setWorkingMonth(ctx, month);
    store::WorkArea& plan = ctx.store.select("plan");
    {
        Stmt ins(db, "INSERT OR IGNORE INTO lplan VALUES (?, ?, ?, ?, ?, ?, ?)");
        db.exec("BEGIN");
        for (plan.goTop(); !plan.eof(); plan.skip()) {
            ctx.A_DEBE = store::Decimal(0);
            ctx.A_HABER = store::Decimal(0);
            masters::CALCULO(ctx);
            store::Decimal d = ctx.A_DEBE > ctx.A_HABER ? ctx.A_DEBE - ctx.A_HABER : store::Decimal(0);
            store::Decimal h = ctx.A_DEBE > ctx.A_HABER ? store::Decimal(0) : ctx.A_HABER - ctx.A_DEBE;
            ins.reset();
            ins.bindText(1, app::rtrim(plan.text("CUENTA")));
            ins.bindText(2, app::rtrim(plan.text("NOMBRE")));
            ins.bindText(3, app::rtrim(plan.text("BD")));
            ins.bindText(4, app::rtrim(plan.text("BANCOEF")));
            ins.bindText(5, app::rtrim(plan.text("BCTACTE")));
            ins.bindText(6, d.toFixed(2));
            ins.bindText(7, h.toFixed(2));
            ins.step();
        }
        db.exec("COMMIT");
    }
    store::WorkArea& pc = ctx.store.select("pc");
    Stmt ins(db, "INSERT OR IGNORE INTO lpc VALUES (?, ?)");
    db.exec("BEGIN");
    for (pc.goTop(); !pc.eof(); pc.skip()) {
        ins.reset();
        ins.bindText(1, app::rtrim(pc.text("RUT")));
        ins.bindText(2, app::rtrim(pc.text("RS")));
        ins.step();
    }
    db.exec("COMMIT");
}

// The analytic ledger as SQL: the lines of the period (and, monthly, the opening rows) of
// every account, converted to local currency, in account, date and origin order, with the
// running balance of each account (from the account's opening balance, as the ledger keeps
// it, wherever the opening row sorts) and the names.
std::string ledgerSql(int month, bool accumulated) {
    const std::string code = app::monthCode(month);
    const std::string first = month >= 1 && month <= 12 ? app::alltrim(g_ctx->NOMCIA4) + code + "01" : "";
    const std::string opening =
        accumulated ? std::string()
                    : " UNION ALL SELECT 0, p.cuenta, 1, p.odebe, p.ohaber, 'SALDO INICIAL', '', '" + first +
                          "', '', 0, '', '', NULL, '', 0, NULL, '', ''"
                          " FROM lplan p WHERE p.bd = '3' AND (p.odebe <> 0 OR p.ohaber <> 0)";
    return "INSERT INTO tmplma SELECT r.vou, r.cuenta, r.debe, r.haber, r.glosa, r.t, r.fecha,"
           " " +
           std::string(accumulated ? "0" : "p.odebe - p.ohaber") +
           " + sum(CASE WHEN r.kind = 0 THEN r.debe - r.haber ELSE 0 END) OVER (PARTITION BY r.cuenta"
           " ORDER BY r.fecha, r.t, r.kind, r.mesv, r.vou, r.rid ROWS UNBOUNDED PRECEDING),"
           " r.numero, r.doc, r.fechad, r.rut, CASE WHEN r.rut = '' THEN '' ELSE coalesce(c.rs, ' ') END, r.tc,"
           " r.fechav, r.moneda, r.mpago, p.nombre, p.bancoef, p.bctacte"
           " FROM (SELECT v.vou, v.cuenta, 0 AS kind,"
           " CASE WHEN v.moneda = 'D' THEN round(v.debe * v.tc, 2) ELSE v.debe END AS debe,"
           " CASE WHEN v.moneda = 'D' THEN round(v.haber * v.tc, 2) ELSE v.haber END AS haber,"
           " v.glosa, v.t, v.fecha, v.mesv, v.rowid AS rid, v.numero, v.doc, v.fechad, v.rut, v.tc, v.fechav,"
           " v.moneda, v.mpago"
           " FROM vou v JOIN lplan q ON q.cuenta = v.cuenta WHERE " +
           std::string(accumulated ? "v.mesv <= ?" : "v.mesv = ?") + opening +
           ") r JOIN lplan p ON p.cuenta = r.cuenta LEFT JOIN lpc c ON c.rut = r.rut"
           " ORDER BY r.cuenta, r.fecha, r.t, r.kind, r.mesv, r.vou, r.rid";
}

// Rows and the sum of every running balance of our tmplma for the period, computed afresh.
std::pair<std::uint32_t, double> ours(int month, int period) {
    app::setWorkingMonth(*g_ctx, month);
    reports::Run run(*g_ctx, everyAccount(period));
    reports::compute(reports::analyticLedger(), run);
    store::Store reader;
    store::WorkArea* t = reader.use(app::host(app::inFolder(g_ctx->TMPRUTA, "tmplma")), "t", true);
    store::Decimal sum;
    std::uint32_t rows = 0;
    const store::Field saldo = t->field("SALDO");
    for (t->goTop(); !t->eof(); t->skip(), ++rows) sum += t->num(saldo);
    return {rows, std::stod(sum.toFixed(2))};
}

void sqliteLedger(benchmark::State& st, int month, bool accumulated) {
    SqliteDb db(sqlitePath().string());
    prepareSqlite(db, month);
    const std::string sql = ledgerSql(month, accumulated);
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        db.exec("BEGIN; DELETE FROM tmplma");
        Stmt ins(db, sql);
        ins.bindText(1, app::monthCode(month));
        ins.step();
        db.exec("COMMIT");
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    // The same work table: as many rows, and the running balances add up to the same.
    Stmt check(db, "SELECT count(*), total(saldo) FROM tmplma");
    check.step();
    const auto rows = static_cast<std::uint32_t>(sqlite3_column_int64(check.get(), 0));
    const double sum = sqlite3_column_double(check.get(), 1);
    st.counters["rows"] = rows;
    const auto [ourRows, ourSum] = ours(month, accumulated ? 2 : 1);
    if (rows != ourRows || std::abs(sum - ourSum) > 1e-9 * std::max(1.0, std::abs(ourSum)))
        st.SkipWithError(("the work tables differ: " + std::to_string(ourRows) + " rows summing " +
                          std::to_string(ourSum) + " here, " + std::to_string(rows) + " summing " +
                          std::to_string(sum) + " in SQLite")
                             .c_str());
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
        copySqlite(g_dir, sqlitePath());
        openForReports(ctx, startFolder());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    add(
        "ledger/analytic/month/shared", [](benchmark::State& st) { book(st, reports::analyticLedger(), kMonth, 1); },
        true);
    add(
        "ledger/analytic/year/shared", [](benchmark::State& st) { book(st, reports::analyticLedger(), kYear, 2); },
        true);
    add(
        "ledger/summary/month/shared", [](benchmark::State& st) { book(st, reports::summaryLedger(), kMonth, 1); },
        true);
    add(
        "cashbank/year/shared", [](benchmark::State& st) { book(st, reports::cashBankBook(), kYear, 2); }, true);
    add(
        "sqlite/ledger/analytic/month", [](benchmark::State& st) { sqliteLedger(st, kMonth, false); }, true);
    add(
        "sqlite/ledger/analytic/year", [](benchmark::State& st) { sqliteLedger(st, kYear, true); }, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx.store.closeAll();
    return 0;
}
