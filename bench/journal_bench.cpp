// Benchmarks of the journal book on the generated voucher lines (see qrx_bench_gen):
// a company is made in QRX_BENCH_DIR/journal from the template set `datos` with the
// generated table as its voucher lines, opened shared as the program opens it, and the
// journal is computed into its work table for one month and for the whole year; then the
// month's journal is laid out with its template (the first preview page drawn) and
// written whole as PDF. The same work tables are computed by SQLite from a copy of
// vou.sqlite (the rows the generator loaded) in that folder for comparison; after the timed
// runs both work tables are compared (rows and the sums of both amounts) and a difference is
// reported as the benchmark's error. The generated data is left as it is.
//
//   QRX_BENCH_DIR=DIR qrx_bench_journal [benchmark options]
#include <sqlite3.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/company.h"
#include "app/month.h"
#include "bench/company.h"
#include "bench/registration.h"
#include "bench/sqlite_schema.h"
#include "bench/vou_data.h"
#include "output/report/layout.h"
#include "output/report/paint.h"
#include "output/report/pdf.h"
#include "platform/paths.h"
#include "reports/journal.h"
#include "ui/backend.h"
#include "ui/script.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
Summary g_sum;
app::Context* g_ctx = nullptr;

std::string yearMonth() { return "13"; }
fs::path sqlitePath() { return fs::path(g_dir) / "journal" / "journal.sqlite"; }

// The company folder: the template tables of `datos` with the generated voucher lines,
// every index built; the work folder made; the company opened shared.
void prepareCompany(app::Context& ctx) {
    const fs::path start = fs::path(g_dir) / "journal";
    const fs::path company = start / "empresa";
    fs::remove_all(start);
    fs::create_directories(company);
    fs::create_directories(start / "drive_c" / "QRX2012");
    platform::setStartFolder(start);
    for (const std::string& f : app::templateFiles()) {  // the base names of the template set
        fs::path target = company / (f + ".dbf");
        if (f == "zdr_vou") {
            fs::copy_file(fs::path(g_dir) / (std::string(kTableName) + ".dbf"), target);  // its own copy
        } else {
            fs::copy_file(fs::path(QRX_INSTALL_DATA) / "datos" / (f + ".db_"), target);
        }
    }
    {
        store::Store s;
        for (const app::CompanyTable& t : app::companyTables()) {
            if (t.indexes.empty()) continue;
            store::WorkArea* a = s.use((company / t.file).string(), "t", false);
            for (const app::IndexDef& ix : t.indexes)
                a->createIndex((company / ix.file).string(), ix.key, ix.forCondition);
            s.closeAll();
        }
    }
    ctx.RUTA = company.string();
    if (!app::openRegistry(ctx)) throw std::runtime_error("no se pudo abrir empresa.dbf");
    if (auto st = app::openCompany(ctx); !st) throw std::runtime_error(st.message());
    ctx.store.select("var");
    app::loadCompanyGlobals(ctx);
    ctx.TMPRUTA = app::kWorkFolder;
    if (auto st = app::CREATMP(ctx, ctx.TMPRUTA); !st) throw std::runtime_error(st.message());
}

reports::Choice analytic(int period) {
    reports::Choice c;
    c.form = 1;
    c.period = period;
    return c;
}

// One computation of a journal form into its work table, timed.
void journal(benchmark::State& st, const reports::Declaration& d, const std::string& month, int period) {
    app::Context& ctx = *g_ctx;
    app::setWorkingMonth(ctx, std::stoi(month));
    std::uint32_t rows = 0;
    for (auto _ : st) {
        reports::Choice c = analytic(period);
        c.form = d.workTable == "tmpldr" ? 3 : 1;
        reports::Run run(ctx, c);
        double t0 = nowSeconds(), c0 = cpuSeconds();
        rows = reports::compute(d, run);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = rows;
}

report::Document layMonth(store::Store& s) {
    app::Context& ctx = *g_ctx;
    store::WorkArea* data = s.use(app::host(app::inFolder(ctx.TMPRUTA, "tmplda")), "data", true);
    report::Template t = report::loadTemplate(std::string(QRX_INSTALL_DATA) + "/reportes/icdan.qrt");
    return report::layout(t, *data);
}

// What the preview needs before its first page shows: the month's journal laid out and
// its first page drawn at screen resolution.
void firstPage(benchmark::State& st) {
    app::setWorkingMonth(*g_ctx, std::stoi(kScanMonth));
    reports::Run run(*g_ctx, analytic(1));
    reports::compute(reports::analyticJournal(), run);
    std::size_t pages = 0;
    for (auto _ : st) {
        store::Store s;
        double t0 = nowSeconds(), c0 = cpuSeconds();
        report::Document doc = layMonth(s);
        QImage image(static_cast<int>(doc.pageWidth * 96 / 25.4), static_cast<int>(doc.pageHeight * 96 / 25.4),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        report::paintPage(p, doc, 0, 96 / 25.4);
        p.end();
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
        pages = doc.pages.size();
    }
    st.counters["pages"] = static_cast<double>(pages);
}

void wholePdf(benchmark::State& st) {
    std::size_t pages = 0;
    for (auto _ : st) {
        store::Store s;
        double t0 = nowSeconds(), c0 = cpuSeconds();
        report::Document doc = layMonth(s);
        report::writePdf(doc, (fs::path(g_dir) / "journal" / "icdan.pdf").string());
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
        pages = doc.pages.size();
    }
    st.counters["pages"] = static_cast<double>(pages);
}

// ---------------------------------------------------------------- SQLite

// The lookup tables and the work table of the analytic journal in the SQLite database.
void prepareSqlite(SqliteDb& db) {
    db.exec("CREATE INDEX IF NOT EXISTS journal_v1 ON vou (mesv, t, vou)");
    db.exec(
        "DROP TABLE IF EXISTS plan; DROP TABLE IF EXISTS origen; DROP TABLE IF EXISTS pc;"
        "DROP TABLE IF EXISTS tmplda;"
        "CREATE TABLE plan (cuenta TEXT PRIMARY KEY, nombre TEXT);"
        "CREATE TABLE origen (tov TEXT PRIMARY KEY, origen TEXT);"
        "CREATE TABLE pc (rut TEXT PRIMARY KEY, rs TEXT);"
        "CREATE TABLE tmplda (vou NUMERIC, mesv TEXT, cuenta TEXT, nombre TEXT, debe NUMERIC, haber NUMERIC,"
        " glosa TEXT, t TEXT, tonom TEXT, fecha TEXT, serie TEXT, numero TEXT, doc TEXT, fechad TEXT,"
        " fechav TEXT, rut TEXT, rs TEXT, tc NUMERIC, moneda TEXT, fe TEXT, rfecha TEXT, rtdoc TEXT,"
        " rnumero TEXT)");
    auto copy = [&](const char* alias, const char* key, const char* name, const char* table) {
        store::WorkArea& a = g_ctx->store.area(alias);
        Stmt ins(db, std::string("INSERT OR IGNORE INTO ") + table + " VALUES (?, ?)");
        db.exec("BEGIN");
        for (a.goTop(); !a.eof(); a.skip()) {
            std::string k = a.text(key), n = a.text(name);
            k.erase(k.find_last_not_of(' ') + 1);
            n.erase(n.find_last_not_of(' ') + 1);
            ins.reset();
            ins.bindText(1, k);
            ins.bindText(2, n);
            ins.step();
        }
        db.exec("COMMIT");
    };
    copy("plan", "CUENTA", "NOMBRE", "plan");
    copy("to", "TOV", "ORIGEN", "origen");
    copy("pc", "RUT", "RS", "pc");
}

// Rows and amount totals of a work table.
struct Totals {
    std::uint32_t rows = 0;
    double debe = 0, haber = 0;
    std::string text() const {
        return std::to_string(rows) + " rows, debit " + std::to_string(debe) + ", credit " + std::to_string(haber);
    }
};

// Those of our tmplda for the month (period 1) or accumulated to it (2), computed afresh.
Totals ours(const std::string& month, int period) {
    app::setWorkingMonth(*g_ctx, std::stoi(month));
    reports::Run run(*g_ctx, analytic(period));
    reports::compute(reports::analyticJournal(), run);
    store::Store reader;
    store::WorkArea* t = reader.use(app::host(app::inFolder(g_ctx->TMPRUTA, "tmplda")), "t", true);
    store::Decimal debe, haber;
    Totals r;
    const store::Field d = t->field("DEBE"), h = t->field("HABER");
    for (t->goTop(); !t->eof(); t->skip(), ++r.rows) {
        debe += t->num(d);
        haber += t->num(h);
    }
    r.debe = std::stod(debe.toFixed(2));
    r.haber = std::stod(haber.toFixed(2));
    return r;
}

// The analytic journal as SQL: the lines of the period in voucher order, converted to
// local currency, with the three names, into the work table.
void sqliteJournal(benchmark::State& st, const std::string& month, bool accumulated) {
    SqliteDb db(sqlitePath().string());
    prepareSqlite(db);
    const std::string sql =
        "INSERT INTO tmplda SELECT v.vou, v.mesv, v.cuenta, coalesce(p.nombre, ''),"
        " CASE WHEN v.moneda = 'D' THEN round(v.debe * v.tc, 2) ELSE v.debe END,"
        " CASE WHEN v.moneda = 'D' THEN round(v.haber * v.tc, 2) ELSE v.haber END,"
        " v.glosa, v.t, coalesce(o.origen, ' '), v.fecha, '', v.numero, v.doc, v.fechad, v.fechav, v.rut,"
        " CASE WHEN v.rut = '' THEN '' ELSE coalesce(c.rs, '') END, v.tc, v.moneda, v.fe, v.rfecha, v.rtdoc,"
        " v.rnumero"
        " FROM vou v LEFT JOIN plan p ON p.cuenta = v.cuenta LEFT JOIN origen o ON o.tov = v.t"
        " LEFT JOIN pc c ON c.rut = v.rut"
        " WHERE " +
        std::string(accumulated ? "v.mesv <= ?" : "v.mesv = ?") + " ORDER BY v.mesv, v.t, v.vou, v.rowid";
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        db.exec("BEGIN; DELETE FROM tmplda");
        Stmt ins(db, sql);
        ins.bindText(1, month);
        ins.step();
        db.exec("COMMIT");
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    // The same work table: as many rows, and the amounts add up to the same.
    Stmt check(db, "SELECT count(*), total(debe), total(haber) FROM tmplda");
    check.step();
    const Totals theirs{static_cast<std::uint32_t>(sqlite3_column_int64(check.get(), 0)),
                        sqlite3_column_double(check.get(), 1), sqlite3_column_double(check.get(), 2)};
    st.counters["rows"] = theirs.rows;
    const Totals mine = ours(month, accumulated ? 2 : 1);
    auto near = [](double a, double b) { return std::abs(a - b) <= 0.005 + 1e-12 * std::abs(b); };
    if (theirs.rows != mine.rows || !near(theirs.debe, mine.debe) || !near(theirs.haber, mine.haber))
        st.SkipWithError(("the work tables differ: " + mine.text() + " here, " + theirs.text() + " in SQLite").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_dir = bench::readSettings();
    if (g_dir.empty()) return 2;
    ui::install(std::make_shared<ui::ScriptBackend>());
    app::Context ctx;
    ui::connectStore(ctx.store);
    g_ctx = &ctx;
    try {
        g_sum = Summary::read(g_dir + "/" + kSummaryFile);
        double t0 = nowSeconds();
        prepareCompany(ctx);
        copySqlite(g_dir, sqlitePath());
        std::printf("company prepared in %.1f s\n", nowSeconds() - t0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    const std::string month = kScanMonth;
    add(
        "journal/analytic/month/shared",
        [month](benchmark::State& st) { journal(st, reports::analyticJournal(), month, 1); }, true);
    add(
        "journal/analytic/year/shared",
        [](benchmark::State& st) { journal(st, reports::analyticJournal(), yearMonth(), 2); }, true);
    add(
        "journal/summary/month/shared",
        [month](benchmark::State& st) { journal(st, reports::summaryJournal(), month, 1); }, true);
    add("journal/preview_first_page", firstPage, true);
    add("journal/pdf_whole", wholePdf, true, 1);
    add(
        "sqlite/journal/analytic/month", [month](benchmark::State& st) { sqliteJournal(st, month, false); }, true);
    add(
        "sqlite/journal/analytic/year", [](benchmark::State& st) { sqliteJournal(st, yearMonth(), true); }, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx.store.closeAll();
    return 0;
}
