// Benchmarks of the purchases register on the generated voucher lines (see qrx_bench_gen),
// beside SQLite computing the same work table.
//
// The company is made in QRX_BENCH_DIR/registers as for the other benchmarks of the
// program's processes, its purchases IGV account set to the generated one ("40111", which
// the generated purchases and sales share), and month 06 brought to 20,000 purchase
// documents: the generated month holds a few thousand; the others are added as three-line
// purchase vouchers (expense, IGV line with the register data, payable) of three further
// origins, one in twenty a credit note, one in seven in dollars. The same lines go into a
// copy of the SQLite database. A folder already prepared from the same generated data (its file
// "ready" names them; the benchmarks only read it) is reused. The company is then opened shared as the program opens
// it:
// - the purchases register R_LC2 of month 06, local currency, by document (tmplc with its
//   index TMPLC), and, for information, by voucher, and in dollars;
// - SQLite: the same work table from the copy by INSERT ... SELECT (the lines of the month on
//   the IGV account marked "C", converted and signed, the series and number split, the
//   counterparty and document-type names joined, in document order).
// Before timing, both work tables are compared: the number of rows, and the sums of the
// IGV and of the total (exact on this side; SQLite rounds binary floating point).
//
//   QRX_BENCH_DIR=DIR qrx_bench_registers [benchmark options]
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/company.h"
#include "app/month.h"
#include "app/strings.h"
#include "bench/company.h"
#include "bench/purchases.h"
#include "bench/registration.h"
#include "bench/sqlite_schema.h"
#include "bench/vou_data.h"
#include "reports/registers.h"
#include "ui/backend.h"
#include "ui/script.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
app::Context* g_ctx = nullptr;
const int kMonth = 6;  // kScanMonth
const int kDocuments = 20000;
const char* const kIgv = kIgvAccount;

fs::path startFolder() { return fs::path(g_dir) / "registers"; }
fs::path sqliteCopy() { return startFolder() / "registers.sqlite"; }

std::string two(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

// The company and the SQLite copy with the month's 20,000 purchase documents, made once per
// data folder.
void prepareCompany() {
    if (prepared(g_dir, startFolder())) {
        std::printf("company reused from %s\n", startFolder().c_str());
        return;
    }
    double t0 = nowSeconds();
    fs::remove_all(startFolder());
    makeCompany(g_dir, startFolder());
    copySqlite(g_dir, sqliteCopy());
    app::Context ctx;
    openShared(ctx, startFolder());
    const std::vector<Row> rows = addPurchaseDocuments(ctx, kMonth, kDocuments);
    ctx.store.closeAll();
    SqliteDb db(sqliteCopy().string());
    db.exec("PRAGMA synchronous=OFF; BEGIN");
    RowInserter ins(db);
    for (const Row& r : rows) ins.insert(r);
    db.exec("COMMIT");
    markPrepared(g_dir, startFolder(),
                 std::to_string(rows.size() / 3) + " purchase documents added to month " + two(kMonth));
    std::printf("company prepared in %.1f s: %zu purchase documents added\n", nowSeconds() - t0, rows.size() / 3);
}

void openRegisterCompany(app::Context& ctx) {
    openForReports(ctx, startFolder());
    ctx.VALIVAC = kIgv;
    app::setWorkingMonth(ctx, kMonth);
}

// One computation of the register into tmplc, timed.
void registerRun(benchmark::State& st, int currency, int order) {
    app::Context& ctx = *g_ctx;
    std::uint32_t rows = 0;
    for (auto _ : st) {
        reports::Choice c;
        c.currency = currency;
        c.form = order;
        reports::Run run(ctx, c);
        double t0 = nowSeconds(), c0 = cpuSeconds();
        rows = reports::compute(reports::purchasesRegister(order), run);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = rows;
}

// ---------------------------------------------------------------- SQLite

// The voucher lines' order 2, the counterparties and document types beside the lines, and the
// work table.
void prepareSqlite(SqliteDb& db) {
    db.exec("CREATE INDEX IF NOT EXISTS registers_v2 ON vou (mesv, cuenta, t, vou)");  // order 2
    db.exec(
        "DROP TABLE IF EXISTS rpc; DROP TABLE IF EXISTS rtd; DROP TABLE IF EXISTS tmplc;"
        "CREATE TABLE rpc (rut TEXT PRIMARY KEY, codigo TEXT, tdoc TEXT, rs TEXT, nom1 TEXT, ape1 TEXT, ape2 TEXT);"
        "CREATE TABLE rtd (td TEXT PRIMARY KEY, doc TEXT);"
        "CREATE TABLE tmplc (corr INTEGER, glosa TEXT, vou INTEGER, t TEXT, tl TEXT, serie TEXT, numero TEXT,"
        " doc TEXT, nomdoc TEXT, tdoc TEXT, rfecha TEXT, rtdoc TEXT, rnumero TEXT, rserie TEXT, fechad TEXT,"
        " rut TEXT, tc NUMERIC, moneda TEXT, rs TEXT, iva1 NUMERIC, neto1 NUMERIC, neto2 NUMERIC, neto3 NUMERIC,"
        " neto4 NUMERIC, neto5 NUMERIC, neto6 NUMERIC, neto7 NUMERIC, neto8 NUMERIC, neto9 NUMERIC, total NUMERIC,"
        " snumero TEXT, sfecha TEXT, fechav TEXT)");
    app::Context& ctx = *g_ctx;
    db.exec("BEGIN");
    {
        Stmt ins(db, "INSERT OR IGNORE INTO rpc VALUES (?, ?, ?, ?, ?, ?, ?)");
        store::WorkArea& pc = ctx.store.select("pc");
        for (pc.goTop(); !pc.eof(); pc.skip()) {
            ins.reset();
            int i = 1;
            for (const char* f : {"RUT", "CODIGO", "TDOC", "RS", "NOM1", "APE1", "APE2"})
                ins.bindText(i++, app::rtrim(std::string(pc.text(f))));
            ins.step();
        }
    }
    {
        Stmt ins(db, "INSERT OR IGNORE INTO rtd VALUES (?, ?)");
        store::WorkArea& td = ctx.store.select("td");
        for (td.goTop(); !td.eof(); td.skip()) {
            ins.reset();
            ins.bindText(1, app::rtrim(std::string(td.text("TD"))));
            ins.bindText(2, app::rtrim(std::string(td.text("DOC"))));
            ins.step();
        }
    }
    db.exec("COMMIT");
}

// The amount x of a line in local currency, signed.
std::string local(const char* x) {
    return std::string("round(CASE WHEN v.moneda = 'D' THEN v.") + x + " * v.tc ELSE v." + x + " END * v.s, 2)";
}

std::string registerSql() {
    std::string amounts, total;
    for (const char* x : {"neto", "neto2", "neto3", "neto4", "neto5", "neto6", "neto7", "neto8", "neto9", "igv"}) {
        amounts += ", " + local(x);
        total += (total.empty() ? "" : " + ") + local(x);
    }
    const std::string dash = "instr(substr(v.numero, 1, 20), '-')", rdash = "instr(substr(v.rnumero, 1, 20), '-')";
    return "INSERT INTO tmplc (t, vou, fechad, doc, nomdoc, serie, numero, rfecha, rtdoc, rserie, rnumero, tdoc, rut,"
           " rs, neto1, neto2, neto3, neto4, neto5, neto6, neto7, neto8, neto9, iva1, total, glosa, snumero, sfecha,"
           " fechav, moneda, tc, corr)"
           " SELECT v.t, v.vou, v.fechad, v.doc, coalesce(d.doc, ''),"
           " CASE WHEN " +
           dash + " > 0 THEN substr(v.numero, 1, " + dash +
           " - 1) ELSE ' ' END AS serie,"
           " CASE WHEN " +
           dash + " > 0 THEN substr(v.numero, " + dash + " + 1, 20 - " + dash +
           ") ELSE v.numero END AS num,"
           " CASE WHEN (v.rtdoc <> '' OR v.doc IN ('NC', '07')) AND v.rfecha >= '20000101' THEN v.rfecha END,"
           " v.rtdoc,"
           " CASE WHEN v.doc IN ('07', '08', '87', '88') THEN CASE WHEN " +
           rdash + " > 0 THEN substr(v.rnumero, 1, " + rdash +
           " - 1) ELSE ' ' END END,"
           " CASE WHEN v.doc IN ('07', '08', '87', '88') THEN CASE WHEN " +
           rdash + " > 0 THEN substr(v.rnumero, " + rdash + " + 1, 20 - " + rdash +
           ") ELSE v.rnumero END END,"
           " coalesce(p.tdoc, ''), coalesce(p.codigo, ''),"
           " CASE WHEN coalesce(p.nom1, '') <> '' THEN trim(p.ape1 || ' ' || p.ape2) || ' ' || p.nom1"
           " ELSE coalesce(p.rs, '') END" +
           amounts + ", " + total +
           ", v.glosa, CASE WHEN v.rtdoc = '' THEN v.rnumero END,"
           " CASE WHEN v.rtdoc = '' AND v.rfecha >= '20000101' THEN v.rfecha END, v.fechav,"
           " CASE WHEN v.moneda = 'D' THEN 'D' ELSE '' END, CASE WHEN v.moneda = 'D' THEN v.tc ELSE 0 END, 0"
           " FROM (SELECT *, CASE WHEN doc IN ('NC', '07', '87', '97') THEN -1 ELSE 1 END AS s FROM vou"
           " WHERE mesv = ? AND cuenta >= ? AND cuenta < ? AND tl = 'C') v"
           " LEFT JOIN rtd d ON d.td = v.doc LEFT JOIN rpc p ON p.rut = v.rut"
           " ORDER BY v.doc, v.fechad, serie, num";
}

void sqliteRun(SqliteDb& db) {
    db.exec("BEGIN; DELETE FROM tmplc");
    Stmt ins(db, registerSql());
    ins.bindText(1, two(kMonth));
    ins.bindText(2, kIgv);
    ins.bindText(3, "40112");
    ins.step();
    db.exec("COMMIT");
}

void sqliteRegister(benchmark::State& st) {
    SqliteDb db(sqliteCopy().string());
    db.exec("PRAGMA synchronous=OFF");
    prepareSqlite(db);
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        sqliteRun(db);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    Stmt count(db, "SELECT count(*) FROM tmplc");
    count.step();
    st.counters["rows"] = static_cast<double>(sqlite3_column_int64(count.get(), 0));
}

// Both work tables of the month agree: rows, and the sums of the IGV and of the total.
void compareBoth() {
    app::Context& ctx = *g_ctx;
    reports::Choice c;
    reports::Run run(ctx, c);
    const std::uint32_t rows = reports::compute(reports::purchasesRegister(1), run);
    const double igv = std::stod(ctx.T_IVA1.toFixed(2)), total = std::stod(ctx.T_TOTAL.toFixed(2));
    SqliteDb db(sqliteCopy().string());
    db.exec("PRAGMA synchronous=OFF");
    prepareSqlite(db);
    sqliteRun(db);
    Stmt sums(db, "SELECT count(*), sum(iva1), sum(total) FROM tmplc");
    sums.step();
    const auto n = sqlite3_column_int64(sums.get(), 0);
    const double sIgv = sqlite3_column_double(sums.get(), 1), sTotal = sqlite3_column_double(sums.get(), 2);
    std::printf(
        "purchases register of month %s: %u rows, IGV %.2f, total %.2f; SQLite %lld rows, IGV %.2f, total %.2f\n",
        two(kMonth).c_str(), rows, igv, total, static_cast<long long>(n), sIgv, sTotal);
    if (n != rows || std::fabs(sIgv - igv) > 0.005 * rows || std::fabs(sTotal - total) > 0.005 * rows)
        throw std::runtime_error("the purchases register differs from SQLite's");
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
        openRegisterCompany(ctx);
        compareBoth();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    add(
        "registers/purchases/month/local/by_document", [](benchmark::State& st) { registerRun(st, 1, 1); }, true);
    add(
        "registers/purchases/month/local/by_voucher", [](benchmark::State& st) { registerRun(st, 1, 2); }, true);
    add(
        "registers/purchases/month/dollars/by_document", [](benchmark::State& st) { registerRun(st, 2, 1); }, true);
    add("sqlite/registers/purchases/month/local/by_document", sqliteRegister, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx.store.closeAll();
    return 0;
}
