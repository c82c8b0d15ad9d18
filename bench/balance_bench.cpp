// Benchmarks of the balances on the generated voucher lines (see qrx_bench_gen): the trial
// balance (C_SPLAN) and the ten-column worksheet (C_BT), both computed from the chart's
// accumulators, beside SQLite computing the same work tables from the same accumulators.
//
// The company is made in QRX_BENCH_DIR/balance as for the posting benchmarks (the chart
// holds every account the lines use, with the type of its class) and the file maintenance
// builds its accumulators from the lines (a fresh copy of the maintained company, see
// makeMaintainedCompany). The company is then opened shared as the program opens it, with working month 06:
// - the trial balance of every account ("0" to "9"), in local currency;
// - the worksheet at the movement level and at the class level, accumulated to the month;
// - SQLite: the chart with the same accumulators in balance.sqlite, and the same work
//   tables by INSERT ... SELECT (the roll-up into the parents by a self join, the
//   worksheet's closing rows from the totals).
//
//   QRX_BENCH_DIR=DIR qrx_bench_balance [benchmark options]
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/company.h"
#include "app/month.h"
#include "bench/company.h"
#include "bench/registration.h"
#include "bench/sqlite_schema.h"
#include "bench/vou_data.h"
#include "reports/trial_balance.h"
#include "reports/worksheet.h"
#include "ui/backend.h"
#include "ui/script.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

// The data folder from bench::readSettings; main stops with exit code 2 when it is empty.
std::string g_dir;
// Points at main's context once main has set it, before any benchmark or check runs; every
// program-side computation and the SQLite copy of the chart read through it.
app::Context* g_ctx = nullptr;
// The working month; the SQL texts take its own month's columns as the movement and sum months 0
// to kMonth - 1 as the opening balance.
const int kMonth = 6;  // kScanMonth

fs::path startFolder() { return fs::path(g_dir) / "balance"; }

// The trial balance over accounts "0" to "9", the same choice for the benchmark and for the
// agreement check, so both measure the same rows.
reports::Choice everyAccount() {
    reports::Choice c;
    c.form = reports::kAllAccounts;
    c.fromAccount = "0";
    c.toAccount = "9";
    return c;
}

// Builds the worksheet choice; main and agree pass level as reports::kRegisterLevel or
// reports::kBalanceLevel, and period stays 2 in both.
reports::Choice worksheetChoice(int level) {
    reports::Choice c;
    c.form = level;
    c.period = 2;
    return c;
}

// Each repetition builds a fresh Run outside the timed span, so only reports::compute is measured;
// rows keeps the count of the last repetition.
void compute(benchmark::State& st, const reports::Declaration& d, const reports::Choice& choice) {
    std::uint32_t rows = 0;
    for (auto _ : st) {
        reports::Run run(*g_ctx, choice);
        double t0 = nowSeconds(), c0 = cpuSeconds();
        rows = reports::compute(d, run);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = rows;
}

// ---------------------------------------------------------------- SQLite

// "debe00 + debe01 + ... " over the month codes from..to; "0" when there are none.
std::string monthSum(const char* prefix, int from, int to) {
    // For example, monthSum("DEBE", 0, 5) gives six month fields joined by " + "; when from > to
    // the result is "0", so the SQL text stays valid.
    std::string s;
    for (int m = from; m <= to; ++m) s += (s.empty() ? "" : " + ") + app::monthField(prefix, app::monthCode(m));
    return s.empty() ? "0" : s;
}

// The chart and its accumulators in balance.sqlite, and the two work tables.
std::string prepareSqlite() {
    // An earlier file is removed first, because the CREATE TABLE statements below would fail on
    // existing tables.
    const std::string path = (startFolder() / "balance.sqlite").string();
    fs::remove(path);
    SqliteDb db(path);
    // Four text columns, then one REAL column per prefix and month 0 to 13: 28 amounts.
    std::string columns = "cuenta TEXT PRIMARY KEY, nombre TEXT, bd TEXT, rnf TEXT";
    std::vector<std::string> amounts;
    for (const char* prefix : {"DEBE", "HABER"})
        for (int m = 0; m <= 13; ++m) amounts.push_back(app::monthField(prefix, app::monthCode(m)));
    for (const std::string& a : amounts) columns += ", " + a + " REAL";
    db.exec("CREATE TABLE plan (" + columns + ")");
    db.exec(
        "CREATE TABLE tmpbc (cuenta TEXT, nombre TEXT, bd TEXT, saldoa REAL, movd REAL, movh REAL, monto REAL,"
        " estado TEXT)");
    db.exec(
        "CREATE TABLE tmpbt (cuenta TEXT, nombre TEXT, debito REAL, credito REAL, deudor REAL, acreedor REAL,"
        " activo REAL, pasivo REAL, perdida REAL, ganancia REAL, perfun REAL, ganfun REAL, origen TEXT,"
        " rnf TEXT)");
    // One placeholder per column: the four texts plus the 28 amounts, 32 in all, in the order of
    // the binds below.
    std::string marks = "?, ?, ?, ?";
    for (std::size_t i = 0; i < amounts.size(); ++i) marks += ", ?";
    Stmt ins(db, "INSERT INTO plan VALUES (" + marks + ")");
    // Read straight from the context's open chart, so the accumulators are the ones the file
    // maintenance built.
    store::WorkArea& plan = g_ctx->store.area("plan");
    // Drops trailing blanks; an all-blank field gives npos + 1 = 0 and so an empty string.
    auto trimmed = [](std::string_view s) { return std::string(s.substr(0, s.find_last_not_of(' ') + 1)); };
    // A single transaction around every insert, committed once after the loop.
    db.exec("BEGIN");
    for (plan.goTop(); !plan.eof(); plan.skip()) {
        ins.reset();
        ins.bindText(1, trimmed(plan.text("CUENTA")));
        ins.bindText(2, trimmed(plan.text("NOMBRE")));
        ins.bindText(3, trimmed(plan.text("BD")));
        ins.bindText(4, trimmed(plan.text("RNF")));
        // Each decimal goes through its text into a double, so SQLite's sums are floating point;
        // agree compares them printed to the cent.
        for (std::size_t i = 0; i < amounts.size(); ++i)
            sqlite3_bind_double(ins.get(), static_cast<int>(i) + 5, std::stod(plan.num(amounts[i]).toString()));
        ins.step();
    }
    db.exec("COMMIT");
    return path;
}

// The CTEs: a picks the month's and the opening sums; r signs balances by type (A, O and P as
// debit balances) and drops movement-level accounts (bd '3') with nothing at all; s adds into each
// account of three or more characters the movement-level rows whose code begins with it, e.g.
// "101" gains "10101" and "10102"; rows with no balance and no movement are left out.
std::string trialBalanceSql() {
    const std::string m = app::monthCode(kMonth);
    const std::string d = "DEBE" + m, c = "HABER" + m;
    const std::string ad = monthSum("DEBE", 0, kMonth - 1), ac = monthSum("HABER", 0, kMonth - 1);
    return "BEGIN; DELETE FROM tmpbc;"
           " INSERT INTO tmpbc"
           " WITH a AS (SELECT cuenta, nombre, bd, rnf, " +
           d + " AS d, " + c + " AS c, " + ad + " AS ad, " + ac +
           " AS ac FROM plan WHERE cuenta >= '0' AND substr(cuenta, 1, 1) <= '9'),"
           " r AS (SELECT cuenta, nombre, bd, d AS movd, c AS movh,"
           "   CASE WHEN rnf IN ('A', 'O', 'P') THEN ad - ac ELSE ac - ad END AS saldoa,"
           "   CASE WHEN rnf IN ('A', 'O', 'P') THEN d + ad - c - ac ELSE c + ac - d - ad END AS monto"
           "   FROM a WHERE NOT (bd = '3' AND d = 0 AND c = 0 AND ad = 0 AND ac = 0)),"
           " s AS (SELECT p.cuenta AS cuenta, p.nombre AS nombre, p.bd AS bd,"
           "   p.saldoa + coalesce(sum(m.saldoa), 0) AS saldoa, p.movd + coalesce(sum(m.movd), 0) AS movd,"
           "   p.movh + coalesce(sum(m.movh), 0) AS movh, p.monto + coalesce(sum(m.monto), 0) AS monto"
           "   FROM r p LEFT JOIN r m ON length(p.cuenta) >= 3 AND m.bd = '3' AND m.cuenta > p.cuenta"
           "     AND substr(m.cuenta, 1, length(p.cuenta)) = p.cuenta"
           "   GROUP BY p.cuenta)"
           " SELECT cuenta, nombre, bd, saldoa, movd, movh, monto, CASE WHEN bd = '3' THEN 'S' ELSE ' ' END"
           " FROM s WHERE NOT (saldoa = 0 AND movd = 0 AND movh = 0) ORDER BY cuenta;"
           " COMMIT;";
}

// Only accounts of the given bd level enter. pair splits a balance into a debit or credit column
// when rnf is of the listed types; balance puts the difference in the lower side, e.g. activo 100
// and pasivo 80 give 0 then 20.
std::string worksheetSql(const std::string& level) {
    const std::string m = app::monthCode(kMonth);
    const std::string d = "DEBE" + m, c = "HABER" + m;
    const std::string ad = monthSum("DEBE", 0, kMonth - 1), ac = monthSum("HABER", 0, kMonth - 1);
    auto pair = [](const char* types) {
        return std::string(" CASE WHEN rnf IN ") + types + " THEN max(d - c, 0) ELSE 0 END, CASE WHEN rnf IN " + types +
               " THEN max(c - d, 0) ELSE 0 END,";
    };
    auto balance = [](const char* low, const char* high) {
        return std::string(" CASE WHEN ") + low + " > " + high + " THEN 0 ELSE " + high + " - " + low +
               " END, CASE WHEN " + low + " > " + high + " THEN " + low + " - " + high + " ELSE 0 END,";
    };
    // The name is cut to its first 30 bytes through a BLOB cast. total() gives 0.0 over no rows
    // where sum() gives NULL, which is why only the first four sums need coalesce in the totals
    // row.
    return "BEGIN; DELETE FROM tmpbt;"
           " INSERT INTO tmpbt SELECT cuenta, CAST(substr(CAST(nombre AS BLOB), 1, 30) AS TEXT), d, c, max(d - c, 0), "
           "max(c - d, 0)," +
           pair("('A', 'P')") + pair("('R', 'N')") + pair("('R', 'F')") +
           " '', rnf FROM (SELECT cuenta, nombre, rnf, " + d + " + " + ad + " AS d, " + c + " + " + ac + " AS c, " + d +
           " AS md, " + c + " AS mc, " + ad + " AS ad, " + ac + " AS ac FROM plan WHERE bd = '" + level +
           "') WHERE NOT (md = 0 AND mc = 0 AND ad = 0 AND ac = 0) ORDER BY cuenta;"
           " DROP TABLE IF EXISTS temp.tot;"
           " CREATE TEMP TABLE tot AS SELECT sum(debito) AS debito, sum(credito) AS credito, sum(deudor) AS deudor,"
           "   sum(acreedor) AS acreedor, total(activo) AS activo, total(pasivo) AS pasivo, total(perdida) AS perdida,"
           "   total(ganancia) AS ganancia, total(perfun) AS perfun, total(ganfun) AS ganfun FROM tmpbt;"
           " INSERT INTO tmpbt VALUES ('', '==============================', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '');"
           " INSERT INTO tmpbt SELECT '', 'T O T A L E S ', coalesce(debito, 0), coalesce(credito, 0),"
           "   coalesce(deudor, 0), coalesce(acreedor, 0), activo, pasivo, perdida, ganancia, perfun, ganfun, '', ''"
           "   FROM tot;"
           " INSERT INTO tmpbt SELECT '', CASE WHEN activo < pasivo THEN 'PERDIDA  DEL  EJERCICIO'"
           "   ELSE 'GANANCIA  DEL  EJERCICIO' END, 0, 0, 0, 0," +
           balance("activo", "pasivo") + balance("perdida", "ganancia") + balance("perfun", "ganfun") +
           " '', '' FROM tot;"
           " INSERT INTO tmpbt SELECT '', 'S U M A S   I G U A L E S', 0, 0, 0, 0,"
           "   max(activo, pasivo), max(activo, pasivo), max(perdida, ganancia), max(perdida, ganancia),"
           "   max(perfun, ganfun), max(perfun, ganfun), '', '' FROM tot;"
           " COMMIT;";
}

// The database as the store writes: without waiting for the disk at each commit.
void openSqlite(SqliteDb& db) { db.exec("PRAGMA synchronous = OFF"); }

// Each benchmark opens its own connection; every repetition runs the whole script, its BEGIN,
// DELETE and COMMIT included, and the row count is read once after the loop.
void sqlite(benchmark::State& st, const std::string& sql, const char* table) {
    SqliteDb db((startFolder() / "balance.sqlite").string());
    openSqlite(db);
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        db.exec(sql);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    Stmt count(db, std::string("SELECT count(*) FROM ") + table);
    count.step();
    st.counters["rows"] = static_cast<double>(sqlite3_column_int64(count.get(), 0));
}

// ---------------------------------------------------------------- both agree

// The rows of a work table as computed by the program: the fields named, amounts with two
// decimals, texts trimmed, in table order (the index order for tmpbc).
std::vector<std::string> ours(const reports::Declaration& d, const reports::Choice& choice,
                              const std::vector<std::string>& fields) {
    // Computes once, then reads the resulting work table through a separate store; tables with an
    // index are read in its order, tmpbc among them.
    reports::Run run(*g_ctx, choice);
    reports::compute(d, run);
    store::Store s;
    store::WorkArea* w = s.use(run.workPath(d.workTable), "w", true);
    if (!d.index.empty()) {
        w->attachIndex(run.workPath(d.index));
        w->setOrder(1);
    }
    std::vector<std::string> rows;
    for (w->goTop(); !w->eof(); w->skip()) {
        std::string row;
        for (const std::string& f : fields) {
            std::string v =
                w->info(w->field(f)).type == store::Type::Num ? w->num(f).toFixed(2) : std::string(w->text(f));
            // Each value is trimmed and followed by "|", the same shape theirs builds in SQL.
            row += v.substr(0, v.find_last_not_of(' ') + 1) + "|";
        }
        rows.push_back(row);
    }
    return rows;
}

// Builds one concatenated column per row in the same "value|" form as ours; rowid order is insert
// order, which the scripts' ORDER BY cuenta and the totals rows after it set.
std::vector<std::string> theirs(const std::string& sql, const std::string& table,
                                const std::vector<std::string>& fields, const std::vector<bool>& amount) {
    SqliteDb db((startFolder() / "balance.sqlite").string());
    openSqlite(db);
    db.exec(sql);
    std::string select;
    for (std::size_t i = 0; i < fields.size(); ++i)
        select +=
            (i ? " || '|' || " : "") + (amount[i] ? "printf('%.2f', " + fields[i] + ")" : "rtrim(" + fields[i] + ")");
    Stmt q(db, "SELECT " + select + " || '|' FROM " + table + " ORDER BY rowid");
    std::vector<std::string> rows;
    while (q.step()) rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)));
    return rows;
}

// Both sides compute the same work tables (floating-point sums of SQLite printed to the cent).
bool agree() {
    // One comparison: the program's declaration and choice beside the SQL script and table that
    // should give the same rows.
    struct Table {
        const char* name;
        const reports::Declaration& d;
        reports::Choice choice;
        std::string sql, table;
        std::vector<std::string> fields;
    };
    const std::vector<std::string> tb = {"CUENTA", "BD", "SALDOA", "MOVD", "MOVH", "MONTO", "ESTADO"};
    const std::vector<std::string> bt = {"CUENTA", "NOMBRE",  "DEBITO",   "CREDITO", "DEUDOR", "ACREEDOR", "ACTIVO",
                                         "PASIVO", "PERDIDA", "GANANCIA", "PERFUN",  "GANFUN", "RNF"};
    const std::vector<Table> tables = {
        {"trial balance", reports::trialBalance(), everyAccount(), trialBalanceSql(), "tmpbc", tb},
        {"worksheet, movement level", reports::worksheet(), worksheetChoice(reports::kRegisterLevel), worksheetSql("3"),
         "tmpbt", bt},
        {"worksheet, class level", reports::worksheet(), worksheetChoice(reports::kBalanceLevel), worksheetSql("1"),
         "tmpbt", bt}};
    bool ok = true;
    for (const Table& t : tables) {
        std::vector<bool> amount;
        // Amount fields are printed with two decimals on both sides; the text fields listed here
        // are trimmed instead.
        for (const std::string& f : t.fields)
            amount.push_back(f != "CUENTA" && f != "NOMBRE" && f != "BD" && f != "ESTADO" && f != "RNF");
        const std::vector<std::string> a = ours(t.d, t.choice, t.fields), b = theirs(t.sql, t.table, t.fields, amount);
        if (a == b) {
            std::printf("check: %s, %zu rows, the same in both\n", t.name, a.size());
            continue;
        }
        ok = false;
        std::printf("check: %s differs (%zu rows here, %zu in SQLite)\n", t.name, a.size(), b.size());
        // Only the first differing row is printed, program row above SQLite row; the rows after it
        // are not compared.
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            const std::string x = i < a.size() ? a[i] : "", y = i < b.size() ? b[i] : "";
            if (x != y) {
                std::printf("  row %zu:\n    %s\n    %s\n", i + 1, x.c_str(), y.c_str());
                break;
            }
        }
    }
    return ok;
}

}  // namespace

// Exit codes: 2 when there are no settings or any step throws, 1 when the two sides disagree; the
// benchmarks are added only after the agreement check has passed.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_dir = bench::readSettings();
    if (g_dir.empty()) return 2;
    // The script backend is installed and connected to the store before the company is opened, so
    // the UI calls that opening makes go to the script backend.
    ui::install(std::make_shared<ui::ScriptBackend>());
    app::Context ctx;
    ui::connectStore(ctx.store);
    g_ctx = &ctx;
    try {
        makeMaintainedCompany(g_dir, startFolder());
        openForReports(ctx, startFolder());
        app::setWorkingMonth(ctx, kMonth);
        // Builds the SQLite copy after the working month is set, from the chart as the context
        // then holds it.
        prepareSqlite();
        if (!agree()) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    add(
        "balance/trial_balance/every_account",
        [](benchmark::State& st) { compute(st, reports::trialBalance(), everyAccount()); }, true);
    add(
        "balance/worksheet/movement_level",
        [](benchmark::State& st) { compute(st, reports::worksheet(), worksheetChoice(reports::kRegisterLevel)); },
        true);
    add(
        "balance/worksheet/class_level",
        [](benchmark::State& st) { compute(st, reports::worksheet(), worksheetChoice(reports::kBalanceLevel)); }, true);
    add(
        "sqlite/balance/trial_balance/every_account",
        [](benchmark::State& st) { sqlite(st, trialBalanceSql(), "tmpbc"); }, true);
    add(
        "sqlite/balance/worksheet/movement_level", [](benchmark::State& st) { sqlite(st, worksheetSql("3"), "tmpbt"); },
        true);
    add(
        "sqlite/balance/worksheet/class_level", [](benchmark::State& st) { sqlite(st, worksheetSql("1"), "tmpbt"); },
        true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The company's tables are closed only after every benchmark has run, since all of them read
    // through ctx.
    ctx.store.closeAll();
    return 0;
}
