// Benchmarks of the legal-format journal ("Informes SUNAT" > "Libro Diario", FORMATO 5.1) on
// the generated voucher lines (see qrx_bench_gen). The company is made afresh in
// QRX_BENCH_DIR/legal (the template set `datos`, a copy of the generated lines, every account
// and counterparty they use; no accumulators are needed) and opened shared as the program
// opens it:
// - the month 06 legal journal computed into tmplda, every line named by its CUO and
//   correlative;
// - what the preview needs before its first page shows: the book laid out with the template
//   "sunat diario" and its first page drawn at screen resolution (target 1 s);
// - the whole book written as PDF (target 15 s);
// - SQLite: the same rows from vou.sqlite, the correlative by ROW_NUMBER() over each voucher's
//   lines; after the timed runs both sides are compared (rows, debit sum, the lines named
//   "M1") and a difference is reported as the benchmark's error.
//
//   QRX_BENCH_DIR=DIR qrx_bench_legal [benchmark options]
#include <sqlite3.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
#include "output/report/layout.h"
#include "output/report/paint.h"
#include "output/report/pdf.h"
#include "platform/paths.h"
#include "sunat/legal.h"
#include "ui/backend.h"
#include "ui/script.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
app::Context* g_ctx = nullptr;

fs::path startFolder() { return fs::path(g_dir) / "legal"; }

const reports::Declaration& legalJournal() { return sunat::legalBook(sunat::LegalBook::Journal); }

void computeMonth() {
    app::setWorkingMonth(*g_ctx, std::stoi(kScanMonth));
    reports::Run run(*g_ctx, sunat::legalChoice(*g_ctx, sunat::LegalBook::Journal));
    reports::compute(legalJournal(), run);
}

void journal(benchmark::State& st) {
    app::setWorkingMonth(*g_ctx, std::stoi(kScanMonth));
    std::uint32_t rows = 0;
    for (auto _ : st) {
        reports::Run run(*g_ctx, sunat::legalChoice(*g_ctx, sunat::LegalBook::Journal));
        double t0 = nowSeconds(), c0 = cpuSeconds();
        rows = reports::compute(legalJournal(), run);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = rows;
    st.SetLabel("Legal journal (5.1) of month 06 into `tmplda`, named by CUO and correlative");
}

report::Document layMonth(store::Store& s) {
    store::WorkArea* data = s.use(app::host(app::inFolder(g_ctx->TMPRUTA, "tmplda")), "data", true);
    report::Template t = report::loadTemplate(std::string(QRX_INSTALL_DATA) + "/reportes/sunat diario.qrt");
    return report::layout(t, *data);
}

void firstPage(benchmark::State& st) {
    computeMonth();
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
    st.counters["target_ms"] = 1000;
    st.SetLabel("Legal journal of month 06: first preview page (laid out, drawn)");
}

void wholePdf(benchmark::State& st) {
    std::size_t pages = 0;
    for (auto _ : st) {
        store::Store s;
        double t0 = nowSeconds(), c0 = cpuSeconds();
        report::Document doc = layMonth(s);
        report::writePdf(doc, (startFolder() / "sunat diario.pdf").string());
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
        pages = doc.pages.size();
    }
    st.counters["pages"] = static_cast<double>(pages);
    st.counters["target_ms"] = 15000;
    st.SetLabel("Legal journal of month 06: whole PDF");
}

// ---------------------------------------------------------------- SQLite

struct Totals {
    std::int64_t rows = 0, firstLines = 0;
    double debe = 0;
};

// The legal journal as SQL: the month's lines in voucher order, in local currency, with the
// account's name, the CUO and the correlative (position in the voucher by record order).
void sqliteJournal(benchmark::State& st) {
    SqliteDb db(g_dir + "/" + kSqliteFile);
    db.exec("CREATE INDEX IF NOT EXISTS journal_v1 ON vou (mesv, t, vou)");
    db.exec(
        "DROP TABLE IF EXISTS plan; DROP TABLE IF EXISTS legal;"
        "CREATE TABLE plan (cuenta TEXT PRIMARY KEY, nombre TEXT);"
        "CREATE TABLE legal (vou NUMERIC, mesv TEXT, t TEXT, cuenta TEXT, nombre TEXT, debe NUMERIC,"
        " haber NUMERIC, glosa TEXT, fecha TEXT, doc TEXT, numero TEXT, cuo TEXT, correl TEXT)");
    {
        store::WorkArea& plan = g_ctx->store.area("plan");
        Stmt ins(db, "INSERT OR IGNORE INTO plan VALUES (?, ?)");
        db.exec("BEGIN");
        for (plan.goTop(); !plan.eof(); plan.skip()) {
            ins.reset();
            ins.bindText(1, app::rtrim(std::string(plan.text("CUENTA"))));
            ins.bindText(2, app::rtrim(std::string(plan.text("NOMBRE"))));
            ins.step();
        }
        db.exec("COMMIT");
    }
    const std::string sql =
        "INSERT INTO legal SELECT v.vou, v.mesv, v.t, v.cuenta, coalesce(p.nombre, ''),"
        " CASE WHEN v.moneda = 'D' THEN round(v.debe * v.tc, 2) ELSE v.debe END,"
        " CASE WHEN v.moneda = 'D' THEN round(v.haber * v.tc, 2) ELSE v.haber END,"
        " v.glosa, v.fecha, v.doc, v.numero, v.mesv || replace(v.t, ' ', '') || printf('%04d', v.vou),"
        " 'M' || row_number() OVER (PARTITION BY v.t, v.vou ORDER BY v.rowid)"
        " FROM vou v LEFT JOIN plan p ON p.cuenta = v.cuenta WHERE v.mesv = ?"
        " ORDER BY v.t, v.vou, v.rowid";
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        db.exec("BEGIN; DELETE FROM legal");
        Stmt ins(db, sql);
        ins.bindText(1, kScanMonth);
        ins.step();
        db.exec("COMMIT");
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    Totals sqlite;
    {
        Stmt q(db, "SELECT count(*), sum(debe), sum(correl = 'M1') FROM legal");
        q.step();
        sqlite.rows = sqlite3_column_int64(q.get(), 0);
        sqlite.debe = sqlite3_column_double(q.get(), 1);
        sqlite.firstLines = sqlite3_column_int64(q.get(), 2);
    }
    st.counters["rows"] = static_cast<double>(sqlite.rows);
    st.SetLabel("Legal journal (5.1) of month 06 into `tmplda`, named by CUO and correlative");
    // our side, computed again and read whole
    computeMonth();
    Totals ours;
    {
        store::Store s;
        store::WorkArea* t = s.use(app::host(app::inFolder(g_ctx->TMPRUTA, "tmplda")), "t", true);
        for (t->goTop(); !t->eof(); t->skip()) {
            ++ours.rows;
            ours.debe += std::stod(t->num("DEBE").toFixed(2));
            if (app::rtrim(std::string(t->text("CORREL"))) == "M1") ++ours.firstLines;
        }
    }
    if (ours.rows != sqlite.rows || ours.firstLines != sqlite.firstLines ||
        std::abs(ours.debe - sqlite.debe) > 1e-6 * std::max(1.0, std::abs(ours.debe)))
        st.SkipWithError(("the legal journals differ: " + std::to_string(ours.rows) + " rows, " +
                          std::to_string(ours.firstLines) + " first lines, debit " + std::to_string(ours.debe) +
                          " here; " + std::to_string(sqlite.rows) + ", " + std::to_string(sqlite.firstLines) + ", " +
                          std::to_string(sqlite.debe) + " in SQLite")
                             .c_str());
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
        const double t0 = nowSeconds();
        makeCompany(g_dir, startFolder());
        openForReports(ctx, startFolder());
        std::printf("company prepared in %.1f s\n", nowSeconds() - t0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    add("legal/journal/month/shared", journal, true);
    add("legal/journal/preview_first_page", firstPage, true);
    add("legal/journal/pdf_whole", wholePdf, true, 1);
    add("sqlite/legal/journal/month/shared", sqliteJournal, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx.store.closeAll();
    return 0;
}
