// Benchmarks of the pending documents analysis on the generated voucher lines (see
// qrx_bench_gen), beside SQLite computing the same rows with window functions.
//
// The company is made in QRX_BENCH_DIR/pending as for the other report benchmarks
// (receivables, payables and the other document classes analysed by documents, every
// counterparty in its table) and maintained, so that the cancellation months of the
// document groups are those posting keeps; the generated lines leave about 79,000 documents
// open at the year's end per million lines (the label says how many). Its lines go, as they
// stand, into pending.sqlite beside it (once per data folder), with the chart's accounts
// analysed by documents and the counterparties. The company is then opened shared as the
// program opens it, and the analysis of every account and counterparty is computed into
// tmpadp:
// - pending at the year's end in the closing month (every month read; target 0.5 s), and
//   its summary;
// - historic over the whole year in the closing month;
// - monthly and cancelled in month 06 (the months "00" to "06" read);
// - SQLite: the pending rows by INSERT ... SELECT, each line converted as the analysis
//   converts it, the running local and dollar balances of each account and counterparty
//   by window functions (SUM() OVER the group's lines in document order), the mark of a
//   group whose local balance is not 0 on its last line, the days overdue, the account and
//   counterparty names joined. Amounts are integers (cents, rates in units of 10^-5). After
//   the timed runs both work tables are compared (rows, the sums of both running balances
//   and of the days overdue, the marks) and a difference is reported as the benchmark's
//   error.
//
//   QRX_BENCH_DIR=DIR qrx_bench_pending [benchmark options]
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "bench/company.h"
#include "bench/registration.h"
#include "bench/sqlite_schema.h"
#include "bench/vou_data.h"
#include "reports/pending.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/script.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
app::Context* g_ctx = nullptr;
std::int64_t g_openDocuments = 0;
constexpr double kTargetMs = 500;  // "Pendiente" of every account
const char* const kFrom = "01/01/1900";
const char* const kTo = "31/12/2099";

fs::path startFolder() { return fs::path(g_dir) / "pending"; }
std::string sqlitePath() { return (startFolder() / "pending.sqlite").string(); }

reports::PendingSelection selection(int kind) {
    reports::PendingSelection s;
    s.kind = kind;
    s.from = store::Date::fromText(kFrom);
    s.to = store::Date::fromText(kTo);
    return s;
}

// ---------------------------------------------------------------- the SQLite copy

// The company's lines, the accounts analysed by documents and the counterparties in
// pending.sqlite, made once per data folder.
void prepareSqlite() {
    const fs::path marker = startFolder() / "sqlite";
    if (fs::exists(marker)) return;
    const double t0 = nowSeconds();
    const std::uint64_t lines = linesToSqlite(startFolder(), sqlitePath());
    SqliteDb db(sqlitePath());
    db.exec(
        "CREATE INDEX vou_v6 ON vou (cuenta, rut, doc, numero) WHERE rut <> '';"
        "CREATE TABLE docacc (cuenta TEXT PRIMARY KEY, nombre TEXT);"
        "CREATE TABLE lpc (rut TEXT PRIMARY KEY, rs TEXT);"
        "CREATE TABLE tmpadp (cuenta TEXT, nombre TEXT, rut TEXT, rs TEXT, doc TEXT, numero TEXT, t TEXT,"
        " vou INTEGER, mesv TEXT, mesc TEXT, fecha TEXT, fechad TEXT, fechav TEXT, glosa TEXT, moneda TEXT,"
        " tc NUMERIC, debe INTEGER, haber INTEGER, debed INTEGER, haberd INTEGER, saldo INTEGER,"
        " saldod INTEGER, dif TEXT, dias INTEGER)");
    store::Store s;
    const fs::path company = companyFolder(startFolder());
    db.exec("BEGIN");
    {
        store::WorkArea* plan = s.use((company / "zdr_plan").string(), "plan", true, true, true);
        Stmt ins(db, "INSERT OR IGNORE INTO docacc VALUES (?, ?)");
        for (plan->goTop(); !plan->eof(); plan->skip()) {
            if (plan->deleted() || plan->text("CTA") != "S") continue;
            ins.reset();
            ins.bindText(1, app::rtrim(plan->text("CUENTA")));
            ins.bindText(2, app::rtrim(plan->text("NOMBRE")));
            ins.step();
        }
        store::WorkArea* pc = s.use((company / "zdr_pc").string(), "pc", true, true, true);
        Stmt insPc(db, "INSERT OR IGNORE INTO lpc VALUES (?, ?)");
        for (pc->goTop(); !pc->eof(); pc->skip()) {
            if (pc->deleted()) continue;
            insPc.reset();
            insPc.bindText(1, app::rtrim(pc->text("RUT")));
            insPc.bindText(2, app::rtrim(pc->text("RS")));
            insPc.step();
        }
    }
    db.exec("COMMIT");
    std::ofstream(marker) << lines << " lines\n";
    std::printf("pending.sqlite prepared in %.1f s\n", nowSeconds() - t0);
}

// Documents open at the year's end: groups of an account analysed by documents and a
// counterparty, not cancelled.
std::int64_t openDocuments() {
    SqliteDb db(sqlitePath());
    Stmt q(db,
           "SELECT count(*) FROM (SELECT DISTINCT v.cuenta, v.rut, v.doc, v.numero FROM vou v"
           " JOIN docacc a ON a.cuenta = v.cuenta WHERE v.rut <> '' AND v.mesc = '')");
    q.step();
    return sqlite3_column_int64(q.get(), 0);
}

// A quotient rounded half away from zero, as the program rounds.
std::string divRound(const std::string& num, const std::string& den) {
    return "(CASE WHEN (" + num + ") >= 0 THEN (2 * (" + num + ") + (" + den + ")) / (2 * (" + den +
           ")) ELSE -((-2 * (" + num + ") + (" + den + ")) / (2 * (" + den + "))) END)";
}

// "Pendiente" of every account and counterparty at the end of month ?1, due by ?2
// (YYYYMMDD; ?3 the same date as YYYY-MM-DD for the days overdue).
std::string pendingSql() {
    const std::string debe = "CAST(round(v.debe * 100) AS INTEGER)", haber = "CAST(round(v.haber * 100) AS INTEGER)",
                      rate = "CAST(round(v.tc * 100000) AS INTEGER)";
    return "INSERT INTO tmpadp SELECT r.cuenta, a.nombre, r.rut, coalesce(c.rs, ' '), r.doc, r.numero, r.t, r.vou,"
           " r.mesv, r.mesc, r.fecha, r.fechad, r.fechav, r.glosa, r.moneda, r.tc, r.ld, r.lc, r.dd, r.dc,"
           " sum(r.ld - r.lc) OVER w, sum(r.dd - r.dc) OVER w,"
           " CASE WHEN row_number() OVER (PARTITION BY r.cuenta, r.rut ORDER BY r.doc DESC, r.numero DESC,"
           " r.rid DESC) = 1 AND sum(r.ld - r.lc) OVER (PARTITION BY r.cuenta, r.rut) <> 0 THEN '*' ELSE '' END,"
           " CASE WHEN r.fechav IS NULL THEN 0 ELSE max(0, min(99999, CAST(julianday(?3) - julianday(substr(r.fechav,"
           " 1, 4) || '-' || substr(r.fechav, 5, 2) || '-' || substr(r.fechav, 7, 2)) AS INTEGER))) END"
           " FROM (SELECT v.rowid AS rid, v.cuenta, v.rut, v.doc, v.numero, v.t, v.vou, v.mesv, v.mesc, v.fecha,"
           " v.fechad, v.fechav, v.glosa, v.moneda, v.tc,"
           " CASE WHEN v.moneda = 'D' THEN " +
           divRound(debe + " * " + rate, "100000") + " ELSE " + debe + " END AS ld, CASE WHEN v.moneda = 'D' THEN " +
           divRound(haber + " * " + rate, "100000") + " ELSE " + haber + " END AS lc, CASE WHEN v.moneda = 'D' THEN " +
           debe + " ELSE 0 END AS dd, CASE WHEN v.moneda = 'D' THEN " + haber +
           " ELSE 0 END AS dc"
           " FROM vou v WHERE v.rut <> '' AND v.cuenta IN (SELECT cuenta FROM docacc)"
           " AND (v.mesc = '' OR v.mesc > ?1) AND (v.fechav IS NULL OR v.fechav <= ?2)) r"
           " JOIN docacc a ON a.cuenta = r.cuenta LEFT JOIN lpc c ON c.rut = r.rut"
           " WINDOW w AS (PARTITION BY r.cuenta, r.rut ORDER BY r.doc, r.numero, r.rid ROWS UNBOUNDED PRECEDING)"
           " ORDER BY r.cuenta, r.rut, r.doc, r.numero, r.rid";
}

// What both sides' work tables are compared on.
struct Check {
    std::int64_t rows = 0, saldo = 0, saldod = 0, marks = 0, days = 0;
    friend bool operator==(const Check&, const Check&) = default;
    std::string text() const {
        return std::to_string(rows) + " rows, running balances summing " + std::to_string(saldo) + " and " +
               std::to_string(saldod) + " cents, " + std::to_string(marks) + " marks, " + std::to_string(days) +
               " days overdue";
    }
};

std::int64_t cents(const store::Decimal& d) {
    const store::Decimal r = d.rounded(2);
    std::int64_t u = r.units();
    for (int k = r.scale(); k < 2; ++k) u *= 10;
    return u;
}

// Our tmpadp of "Pendiente" at the year's end, computed afresh.
Check ours() {
    app::setWorkingMonth(*g_ctx, 13);
    reports::PendingAnalysis a(selection(reports::kPendingDue));
    reports::Run run(*g_ctx, reports::Choice{});
    reports::compute(a.declaration(), run);
    store::Store reader;
    store::WorkArea* t = reader.use(app::host(app::inFolder(g_ctx->TMPRUTA, "tmpadp")), "t", true);
    Check c;
    const store::Field saldo = t->field("SALDO"), saldod = t->field("SALDOD"), dif = t->field("DIF"),
                       dias = t->field("DIAS");
    for (t->goTop(); !t->eof(); t->skip()) {
        ++c.rows;
        c.saldo += cents(t->num(saldo));
        c.saldod += cents(t->num(saldod));
        c.marks += t->text(dif) == "*";
        c.days += t->num(dias).toInt();
    }
    return c;
}

// ---------------------------------------------------------------- the runs

void analysis(benchmark::State& st, int month, int kind, const std::string& label, bool target) {
    app::Context& ctx = *g_ctx;
    app::setWorkingMonth(ctx, month);
    st.SetLabel(label);
    const reports::PendingSelection s = selection(kind);
    std::uint32_t rows = 0;
    for (auto _ : st) {
        reports::PendingAnalysis a(s);
        reports::Run run(ctx, reports::Choice{});
        double t0 = nowSeconds(), c0 = cpuSeconds();
        rows = reports::compute(a.declaration(), run);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = rows;
    if (target) {
        st.counters["target_ms"] = kTargetMs;
        st.counters["open_documents"] = static_cast<double>(g_openDocuments);
    }
}

void sqlitePending(benchmark::State& st) {
    SqliteDb db(sqlitePath());
    const std::string sql = pendingSql();
    const std::string to = store::Date::fromText(kTo).dtos();
    const std::string toIso = to.substr(0, 4) + "-" + to.substr(4, 2) + "-" + to.substr(6, 2);
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        db.exec("BEGIN; DELETE FROM tmpadp");
        Stmt ins(db, sql);
        ins.bindText(1, "13");
        ins.bindText(2, to);
        ins.bindText(3, toIso);
        ins.step();
        db.exec("COMMIT");
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    Stmt q(db, "SELECT count(*), total(saldo), total(saldod), total(dif = '*'), total(dias) FROM tmpadp");
    q.step();
    Check theirs;
    theirs.rows = sqlite3_column_int64(q.get(), 0);
    theirs.saldo = static_cast<std::int64_t>(sqlite3_column_double(q.get(), 1));
    theirs.saldod = static_cast<std::int64_t>(sqlite3_column_double(q.get(), 2));
    theirs.marks = static_cast<std::int64_t>(sqlite3_column_double(q.get(), 3));
    theirs.days = static_cast<std::int64_t>(sqlite3_column_double(q.get(), 4));
    st.counters["rows"] = static_cast<double>(theirs.rows);
    const Check here = ours();
    if (!(here == theirs))
        st.SkipWithError(("the work tables differ: " + here.text() + " here, " + theirs.text() + " in SQLite").c_str());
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
        prepareSqlite();
        g_openDocuments = openDocuments();
        openForReports(ctx, startFolder());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    const std::string documents = std::to_string(g_openDocuments) + " open documents";
    add(
        "pending/due/year/shared",
        [documents](benchmark::State& st) {
            analysis(st, 13, reports::kPendingDue,
                     "Pending documents `C_CRD` “Pendiente”, every account, at the year's end (month 13), into "
                     "`tmpadp`, " +
                         documents,
                     true);
        },
        true);
    add("sqlite/pending/due/year/shared", sqlitePending, true);
    add(
        "pending/summary/year/shared",
        [](benchmark::State& st) {
            analysis(st, 13, reports::kPendingSummary,
                     "The same, “Resumen” (the exchange differences summed per document)", false);
        },
        true);
    add(
        "pending/historic/year/shared",
        [](benchmark::State& st) {
            analysis(st, 13, reports::kPendingHistoric, "“Histórico”, every account, every line of the year", false);
        },
        true);
    add(
        "pending/monthly/06/shared",
        [](benchmark::State& st) {
            analysis(st, 6, reports::kPendingMonthly, "“Mensual”, every account, month 06", false);
        },
        true);
    add(
        "pending/cancelled/06/shared",
        [](benchmark::State& st) {
            analysis(st, 6, reports::kPendingCancelled, "“Cancelados”, every account, through month 06", false);
        },
        true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx.store.closeAll();
    return 0;
}
