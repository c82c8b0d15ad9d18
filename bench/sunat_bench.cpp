// Benchmarks of the tax files on the generated voucher lines (see qrx_bench_gen): the
// electronic books of a month and our validator over them, the SIRE purchases register (RCE)
// of a month with 20,000 purchase documents, and the comparison with a 20,000-row proposal.
//
// The company is made in QRX_BENCH_DIR/sunat as for the other benchmarks of the program's
// processes (bench/company.h), and month 07 brought to 20,000 purchase documents
// (bench/purchases.h); the same lines go into a copy of the SQLite database. A folder already
// prepared (the file "ready") is reused. The company is then opened shared as the program
// opens it:
// - the books of month 06 (80,001 lines): cash 010100, bank 010200, journal 050100 with its
//   chart 050300, ledger 060100, written into QRX_BENCH_DIR/sunat/libros (sunat::writeBooks);
// - SQLite: the journal's rows of the same month by INSERT ... SELECT (the month's lines with
//   an amount, converted to soles, their CUO and correlative by ROW_NUMBER() over the voucher,
//   in journal order); before timing both are compared (rows, sums of the debit and the
//   credit) and the run stops if they differ;
// - the validator over those files, in-process (sunat::checkFiles, what `qrx-ple check` runs);
// - the SIRE registers of month 07 (RCE 080400 + 080500, and the RVIE 140400), written and
//   zipped (sunat::writeRegisters);
// - the comparison with SUNAT's proposal: a 20,000-row RCE proposal written from the same
//   documents with differences (some left out, some totals changed, some added), read from its
//   file, the register computed and both compared (what "Comparar con propuesta SIRE" does
//   before it shows the consultation); before timing, the groups found are checked against
//   the differences made.
//
//   QRX_BENCH_DIR=DIR qrx_bench_sunat [benchmark options]
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/company.h"
#include "app/month.h"
#include "bench/company.h"
#include "bench/purchases.h"
#include "bench/registration.h"
#include "bench/sqlite_schema.h"
#include "bench/vou_data.h"
#include "sunat/books.h"
#include "sunat/check.h"
#include "sunat/ple.h"
#include "sunat/proposal.h"
#include "sunat/registers.h"
#include "ui/backend.h"
#include "ui/script.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
app::Context* g_ctx = nullptr;
const int kBooksMonth = 6;      // kScanMonth: 80,001 lines
const int kRegistersMonth = 7;  // brought to 20,000 purchase documents
const int kDocuments = 20000;
const char* const kRuc = "20100070970";

fs::path startFolder() { return fs::path(g_dir) / "sunat"; }
fs::path readyFile() { return startFolder() / "ready"; }
fs::path sqliteCopy() { return startFolder() / "sunat.sqlite"; }
fs::path booksFolder() { return startFolder() / "libros"; }
fs::path registersFolder() { return startFolder() / "registros"; }
fs::path proposalFile() { return startFolder() / "propuesta-rce.txt"; }

sunat::BookSettings settings(int month) {
    sunat::BookSettings s;
    s.ruc = kRuc;
    s.year = 2026;
    s.month = month;
    return s;
}

// The company and the SQLite copy, made once per data folder.
void prepareCompany() {
    if (fs::exists(readyFile())) {
        std::printf("company reused from %s\n", startFolder().c_str());
        return;
    }
    const double t0 = nowSeconds();
    fs::remove_all(startFolder());
    makeCompany(g_dir, startFolder());
    fs::copy_file(fs::path(g_dir) / kSqliteFile, sqliteCopy());
    std::vector<Row> rows;
    {
        app::Context ctx;
        openShared(ctx, startFolder());
        rows = addPurchaseDocuments(ctx, kRegistersMonth, kDocuments);
        ctx.store.closeAll();
    }
    SqliteDb db(sqliteCopy().string());
    db.exec("PRAGMA synchronous=OFF; BEGIN");
    RowInserter ins(db);
    for (const Row& r : rows) ins.insert(r);
    db.exec("COMMIT");
    db.exec("CREATE INDEX sunat_v1 ON vou (mesv, t, vou)");
    std::ofstream(readyFile()) << rows.size() / 3 << " purchase documents added to month " << kRegistersMonth << "\n";
    std::printf("company prepared in %.1f s: %zu purchase documents added\n", nowSeconds() - t0, rows.size() / 3);
}

template <class F>
void timed(benchmark::State& st, F work) {
    for (auto _ : st) {
        const double t0 = nowSeconds(), c0 = cpuSeconds();
        work();
        const double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
}

// ---------------------------------------------------------------- the books and the validator

std::vector<std::string> g_bookPaths;  // the files of the last run of the books

std::vector<sunat::BookFile> writeMonthBooks() {
    app::setWorkingMonth(*g_ctx, kBooksMonth);
    return sunat::writeBooks(*g_ctx, settings(kBooksMonth), booksFolder().string());
}

void books(benchmark::State& st) {
    std::size_t records = 0;
    timed(st, [&] {
        const std::vector<sunat::BookFile> files = writeMonthBooks();
        records = 0;
        g_bookPaths.clear();
        for (const sunat::BookFile& f : files) {
            if (!f.written) st.SkipWithError(("not written: " + f.name + ": " + f.error).c_str());
            records += f.lines;
            g_bookPaths.push_back(f.path);
        }
    });
    st.SetLabel(
        "Electronic books of month 06 (1.1, 1.2, 5.1 + 5.3, 6.1) written; SQLite: the journal's rows by INSERT ... "
        "SELECT");
    st.counters["rows"] = static_cast<double>(records);
    st.counters["target_ms"] = 2000;
}

void check(benchmark::State& st) {
    if (g_bookPaths.empty())
        for (const sunat::BookFile& f : writeMonthBooks()) g_bookPaths.push_back(f.path);
    std::size_t findings = 0, errors = 0;
    timed(st, [&] {
        const std::vector<sunat::Finding> found = sunat::checkFiles(g_bookPaths, sunat::CheckOptions{kRuc});
        findings = found.size();
        errors = static_cast<std::size_t>(
            std::count_if(found.begin(), found.end(), [](const sunat::Finding& f) { return f.error; }));
    });
    std::size_t records = 0;
    for (const std::string& p : g_bookPaths) {
        std::ifstream in(p, std::ios::binary);
        records += static_cast<std::size_t>(
            std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }
    st.SetLabel("Validator (qrx-ple check, in-process) over the books of month 06");
    st.counters["rows"] = static_cast<double>(records);
    st.counters["findings"] = static_cast<double>(findings);
    st.counters["errors"] = static_cast<double>(errors);
    st.counters["target_ms"] = 1000;
}

// The journal's rows of the month by SQL: every line with an amount, converted to soles,
// named by its CUO and correlative (the line's position in its voucher, lines of zero
// counted), in journal order.
const char* const kJournalSql =
    "INSERT INTO tmple SELECT ?2 || '00', mesv || t || printf('%04d', vou), 'M' || pos, cuenta,"
    " CASE moneda WHEN 'D' THEN 'USD' ELSE 'PEN' END,"
    " substr(fecha, 7, 2) || '/' || substr(fecha, 5, 2) || '/' || substr(fecha, 1, 4), glosa, debe, haber"
    " FROM (SELECT mesv, t, vou, cuenta, moneda, fecha, glosa,"
    " CASE WHEN moneda = 'S' THEN debe ELSE round(debe * tc, 2) END AS debe,"
    " CASE WHEN moneda = 'S' THEN haber ELSE round(haber * tc, 2) END AS haber,"
    " row_number() OVER (PARTITION BY t, vou ORDER BY rowid) AS pos"
    " FROM vou WHERE mesv = ?1)"
    " WHERE debe <> 0 OR haber <> 0 ORDER BY t, vou, pos";

void sqliteJournal(SqliteDb& db) {
    db.exec("BEGIN; DELETE FROM tmple");
    Stmt ins(db, kJournalSql);
    ins.bindText(1, app::monthCode(kBooksMonth));
    ins.bindText(2, "2026" + app::monthCode(kBooksMonth));
    ins.step();
    db.exec("COMMIT");
}

void prepareSqlite(SqliteDb& db) {
    db.exec("PRAGMA synchronous=OFF");
    db.exec(
        "DROP TABLE IF EXISTS tmple; CREATE TABLE tmple (periodo TEXT, cuo TEXT, correlativo TEXT, cuenta TEXT,"
        " moneda TEXT, fecha TEXT, glosa TEXT, debe NUMERIC, haber NUMERIC)");
}

void sqliteBooks(benchmark::State& st) {
    SqliteDb db(sqliteCopy().string());
    prepareSqlite(db);
    timed(st, [&] { sqliteJournal(db); });
    Stmt count(db, "SELECT count(*) FROM tmple");
    count.step();
    st.counters["rows"] = static_cast<double>(sqlite3_column_int64(count.get(), 0));
}

// Our journal file and SQLite's rows agree: rows, sums of the debit and of the credit.
void compareJournal() {
    std::string journal;
    for (const sunat::BookFile& f : writeMonthBooks())
        if (f.book == "050100") journal = f.path;
    const sunat::Layout& l = *sunat::layoutFor("050100");
    std::ifstream in(journal, std::ios::binary);
    std::string line;
    long rows = 0;
    store::Decimal debe, haber;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        for (std::size_t at = 0, p; (p = line.find('|', at)) != std::string::npos; at = p + 1)
            f.push_back(line.substr(at, p - at));
        debe += store::Decimal::of(f[static_cast<std::size_t>(l.debit - 1)]);
        haber += store::Decimal::of(f[static_cast<std::size_t>(l.credit - 1)]);
        ++rows;
    }
    SqliteDb db(sqliteCopy().string());
    prepareSqlite(db);
    sqliteJournal(db);
    Stmt sums(db, "SELECT count(*), total(debe), total(haber) FROM tmple");
    sums.step();
    const long n = static_cast<long>(sqlite3_column_int64(sums.get(), 0));
    const double d = sqlite3_column_double(sums.get(), 1), h = sqlite3_column_double(sums.get(), 2);
    const double ourD = std::stod(debe.toFixed(2)), ourH = std::stod(haber.toFixed(2));
    std::printf("journal of month %02d: %ld rows, debit %.2f, credit %.2f; SQLite %ld rows, debit %.2f, credit %.2f\n",
                kBooksMonth, rows, ourD, ourH, n, d, h);
    if (n != rows || std::fabs(d - ourD) > 0.005 * static_cast<double>(rows) ||
        std::fabs(h - ourH) > 0.005 * static_cast<double>(rows))
        throw std::runtime_error("the journal differs from SQLite's");
}

// ---------------------------------------------------------------- the registers

void rce(benchmark::State& st) {
    std::size_t records = 0;
    timed(st, [&] {
        app::setWorkingMonth(*g_ctx, kRegistersMonth);
        records = 0;
        for (const sunat::BookFile& f : sunat::writeRegisters(*g_ctx, settings(kRegistersMonth), sunat::Family::Sire,
                                                              "EMPRESA DE PRUEBA S.A.C.", registersFolder().string())) {
            if (!f.written || f.error.size()) st.SkipWithError(("not written: " + f.name + ": " + f.error).c_str());
            if (f.book == "080400" || f.book == "080500") records += f.lines;
        }
    });
    st.SetLabel("SIRE registers of month 07: RCE 080400 + 080500 (20,000 purchase documents) and RVIE, zipped");
    st.counters["rows"] = static_cast<double>(records);
    st.counters["target_ms"] = 500;
}

// The proposal's RCE header (the columns the reader needs and those around them).
const char* const kRceHeader =
    "Ruc|Razon Social|Periodo|CAR SUNAT|Fecha de emision|Fecha Vcto/Pago|Tipo CP/Doc.|Serie del CDP|Anio|Nro CP o "
    "Doc. Nro Inicial (Rango)|Nro Final (Rango)|Tipo Doc Identidad|Nro Doc Identidad|Apellidos Nombres/ Razon "
    "Social|BI Gravado DG|IGV / IPM DG|BI Gravado DGNG|IGV / IPM DGNG|BI Gravado DNG|IGV / IPM DNG|Valor Adq. "
    "NG|ISC|ICBPER|Otros Trib/ Cargos|Total CP|Moneda|Tipo de Cambio\r\n";

struct Made {
    std::size_t rows = 0, left = 0, changed = 0, added = 0;
};

// The proposal of the month written from the books' own documents: every 100th left out,
// every 97th with its total one sol higher, 50 documents the books lack; with `differences`
// false, the documents as they are.
Made writeProposal(const std::vector<sunat::ProposalDoc>& docs, bool differences) {
    Made m;
    std::string text = kRceHeader;
    char period[8];
    std::snprintf(period, sizeof period, "2026%02d", kRegistersMonth);
    auto row = [&](const sunat::ProposalDoc& d, const store::Decimal& total) {
        const store::Decimal other = total - d.base - d.igv;
        text += std::string(kRuc) + "|EMPRESA DE PRUEBA S.A.C.|" + period + "||" + d.date.toText() + "||" + d.type +
                "|" + d.series + "||" + std::string(8 - std::min<std::size_t>(8, d.number.size()), '0') + d.number +
                "||6|" + d.party + "|" + (d.name.empty() ? "PROVEEDOR" : d.name) + "|" + d.base.toFixed(2) + "|" +
                d.igv.toFixed(2) + "|0.00|0.00|0.00|0.00|0.00|0.00|0.00|" + other.toFixed(2) + "|" + total.toFixed(2) +
                "|" + d.currency + "|" + (d.currency == "PEN" ? "" : "1.000") + "\r\n";
        ++m.rows;
    };
    for (std::size_t i = 0; i < docs.size(); ++i) {
        if (differences && i % 100 == 99) {
            ++m.left;
            continue;
        }
        const bool change = differences && i % 97 == 96;
        row(docs[i], change ? docs[i].total + store::Decimal(1) : docs[i].total);
        m.changed += change;
    }
    for (int k = 0; differences && k < 50; ++k) {
        sunat::ProposalDoc d = docs[static_cast<std::size_t>(k)];
        d.series = "E999";
        d.number = std::to_string(700000 + k);
        row(d, d.total);
        ++m.added;
    }
    std::ofstream(proposalFile(), std::ios::binary) << text;
    return m;
}

// What "Comparar con propuesta SIRE" computes: the proposal read, the register computed, both
// compared.
std::vector<sunat::Difference> reconcile(std::size_t* read = nullptr) {
    app::setWorkingMonth(*g_ctx, kRegistersMonth);
    const sunat::Proposal p = sunat::readProposal(proposalFile().string());
    const std::vector<sunat::RegisterRow> rows = sunat::registerRows(*g_ctx, p.purchases);
    if (read) *read = p.docs.size();
    return sunat::compareProposal(p, sunat::bookDocs(rows, p.purchases));
}

std::array<std::size_t, 4> groups(const std::vector<sunat::Difference>& ds) {
    std::array<std::size_t, 4> n{};
    for (const sunat::Difference& d : ds) ++n[static_cast<std::size_t>(d.group)];
    return n;
}

// Writes the proposal with its differences and checks that exactly those are found.
void prepareProposal() {
    app::setWorkingMonth(*g_ctx, kRegistersMonth);
    const std::vector<sunat::ProposalDoc> docs = sunat::bookDocs(sunat::registerRows(*g_ctx, true), true);
    writeProposal(docs, false);
    const auto base = groups(reconcile());
    const Made m = writeProposal(docs, true);
    const auto found = groups(reconcile());
    using G = sunat::Difference::Group;
    const auto delta = [&](G g) { return found[static_cast<std::size_t>(g)] - base[static_cast<std::size_t>(g)]; };
    std::printf(
        "proposal of month %02d: %zu rows (%zu documents in the books); found %zu only in the proposal, %zu only in "
        "the books, %zu differing (%zu, %zu, %zu before the differences were made)\n",
        kRegistersMonth, m.rows, docs.size(), found[1], found[2], found[3], base[1], base[2], base[3]);
    if (delta(G::OnlyProposal) != m.added || delta(G::OnlyBooks) != m.left || delta(G::Differs) != m.changed)
        throw std::runtime_error("the comparison does not find the differences made");
}

void proposal(benchmark::State& st) {
    std::size_t read = 0, found = 0;
    timed(st, [&] { found = reconcile(&read).size(); });
    st.SetLabel("Comparison of month 07 with a 20,000-row RCE proposal: file read, register computed, compared");
    st.counters["rows"] = static_cast<double>(read);
    st.counters["differences"] = static_cast<double>(found);
    st.counters["target_ms"] = 500;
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
        ctx.VALIVAC = kIgvAccount;
        ctx.VALIVAV = kIgvAccount;
        fs::create_directories(booksFolder());
        fs::create_directories(registersFolder());
        compareJournal();
        prepareProposal();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    add("sunat/books/month", books, true);
    add("sqlite/sunat/books/month", sqliteBooks, true);
    add("sunat/check/month", check, true);
    add("sunat/rce/month", rce, true);
    add("sunat/proposal/month", proposal, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx.store.closeAll();
    return 0;
}
