// Benchmarks of the posting module and of the file maintenance on the generated voucher
// lines (see qrx_bench_gen), beside SQLite doing the same maintenance work.
//
// A company is made in QRX_BENCH_DIR/posting from the template set `datos` with a copy of
// the generated table as its voucher lines; its chart gets every account the lines use
// (posting accounts; receivables, payables and other document classes kept by document,
// class 10 as banks) and its counterparty table every counterparty. Then:
// - posting: 10,000 more lines stored through the posting module with the company opened
//   shared as the program opens it (seven orders, the account, its two-digit account, the
//   counterparty balance and the document group kept);
// - the lines of one document group of 100 lines: a line added, changed and deleted, as the
//   voucher screen's line dialog does, each re-evaluating the group;
// - maintenance: the whole file maintenance over the company (clean-up, pack, every index,
//   accumulator and balance rebuild, cancellations), in a child process of its own so that
//   its peak memory is its own;
// - SQLite: the same maintenance on vou.sqlite, also in a child process: DELETE of the lines
//   the clean-up removes, REINDEX, the accumulators by GROUP BY (account and two-digit
//   account), the counterparty balances, and the cancellation months by UPDATE ... FROM,
//   on a copy of vou.sqlite in the company's folder. After the timed runs both results are
//   compared (lines kept, lines with a cancellation month, the movement accounts' local
//   accumulators, the counterparty balances) and a difference is the benchmark's error.
// The generated data is left as it is.
//
//   QRX_BENCH_DIR=DIR qrx_bench_posting [benchmark options]
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/context.h"
#include "app/month.h"
#include "bench/company.h"
#include "bench/registration.h"
#include "bench/sqlite_schema.h"
#include "bench/vou_data.h"
#include "store/store.h"
#include "vouchers/maintenance.h"
#include "vouchers/posting.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
Summary g_sum;

fs::path startFolder() { return fs::path(g_dir) / "posting"; }
// The company of the generated lines, made afresh for each run.
void prepareCompany() { makeCompany(g_dir, startFolder()); }

void openShared(app::Context& ctx) { bench::openShared(ctx, startFolder()); }

// ---------------------------------------------------------------- posting

void posting(benchmark::State& st) {
    for (auto _ : st) {
        prepareCompany();
        app::Context ctx;
        openShared(ctx);
        Generator gen(g_sum.rows);
        Row row;
        for (std::uint64_t i = 0; i < g_sum.rows; ++i) gen.next(row);  // the lines already in the table
        std::vector<vouchers::LineFields> lines;
        for (int i = 0; i < kAppendRows; ++i) {
            gen.next(row);
            vouchers::LineFields f;
            for (std::size_t c = 0; c < kColumns.size(); ++c) {
                const Column& col = kColumns[c];
                if (col.type == 'N')
                    f.push_back({col.name, store::Value(store::Decimal::fromUnits(row.units[c], col.decimals))});
                else if (col.type == 'D') {
                    if (auto d = store::Date::fromDtos(row.text[c])) f.push_back({col.name, store::Value(*d)});
                } else if (!row.text[c].empty()) f.push_back({col.name, store::Value(row.text[c])});
            }
            lines.push_back(std::move(f));
        }
        double t0 = nowSeconds(), c0 = cpuSeconds();
        for (const auto& f : lines) {
            auto r = vouchers::addLine(ctx, f);
            if (!r.ok()) {
                st.SkipWithError(r.message().c_str());
                return;
            }
        }
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
        st.counters["lines_per_s"] = kAppendRows / (t1 - t0);
        ctx.store.closeAll();
    }
}

// ---------------------------------------------------------------- lines of one document group

// Accepting a line of the voucher screen on a document account whose group holds 100 lines:
// its append with the seven orders and its posting (addLine), a change of its amount
// (changeLine: the line locked and read again, the reversal, the posting) and its deletion
// (deleteLine), each re-evaluating the group of 100 lines under the table lock. The company is
// opened shared; each kind is timed over kGroupRuns lines and reported a line.
constexpr int kGroupLines = 100;
constexpr int kGroupRuns = 200;

void groupLines(benchmark::State& st) {
    for (auto _ : st) {
        prepareCompany();
        app::Context ctx;
        openShared(ctx);
        std::string rut;
        ctx.store.in("pc", [&](store::WorkArea& pc) {
            pc.setOrder(1);
            pc.goTop();
            rut = pc.text("RUT");
        });
        auto fields = [&](int i, const char* debit, const char* credit) {
            return vouchers::LineFields{{"MESV", store::Value("06")},
                                        {"T", store::Value("05")},
                                        {"VOU", store::Value(9000 + i / 50)},
                                        {"FECHA", store::Value(*store::Date::fromYmd(2024, 6, 15))},
                                        {"CUENTA", store::Value("421201")},
                                        {"DEBE", store::Value(store::Decimal::of(debit))},
                                        {"HABER", store::Value(store::Decimal::of(credit))},
                                        {"MONEDA", store::Value("S")},
                                        {"TC", store::Value(store::Decimal::of("3.512"))},
                                        {"RUT", store::Value(rut)},
                                        {"DOC", store::Value("01")},
                                        {"NUMERO", store::Value("F001-00100100")},
                                        {"GLOSA", store::Value("GRUPO DE CIEN LINEAS")}};
        };
        for (int i = 0; i < kGroupLines; ++i) {
            auto r = vouchers::addLine(ctx, fields(i, i == 0 ? "0" : "10.00", i == 0 ? "990.00" : "0"));
            if (!r.ok()) {
                st.SkipWithError(r.message().c_str());
                return;
            }
        }
        double add = 0, change = 0, remove = 0;
        for (int i = 0; i < kGroupRuns; ++i) {
            const double t0 = nowSeconds();
            auto added = vouchers::addLine(ctx, fields(kGroupLines, "5.00", "0"));
            const double t1 = nowSeconds();
            if (!added.ok()) {
                st.SkipWithError(added.message().c_str());
                return;
            }
            const std::uint32_t r = added.value();
            auto shown = [&] {
                return ctx.store.in("vou", [&](store::WorkArea& vou) {
                    vou.go(r);
                    return vouchers::ShownLine::read(vou);
                });
            };
            const vouchers::ShownLine before = shown();
            const double t2 = nowSeconds();
            platform::Status changed =
                vouchers::changeLine(ctx, r, before, {{"DEBE", store::Value(store::Decimal(7))}});
            const double t3 = nowSeconds();
            const vouchers::ShownLine after = shown();  // read outside the timed deletion, as a screen does
            const double t3b = nowSeconds();
            platform::Status deleted = vouchers::deleteLine(ctx, r, after);
            const double t4 = nowSeconds();
            if (!changed || !deleted) {
                st.SkipWithError((changed ? deleted : changed).message().c_str());
                return;
            }
            add += t1 - t0;
            change += t3 - t2;
            remove += t4 - t3b;
        }
        st.SetIterationTime(add + change + remove);
        st.counters["add_ms_per_line"] = add * 1e3 / kGroupRuns;
        st.counters["change_ms_per_line"] = change * 1e3 / kGroupRuns;
        st.counters["delete_ms_per_line"] = remove * 1e3 / kGroupRuns;
        ctx.store.closeAll();
    }
}

// ---------------------------------------------------------------- maintenance

// What both maintenances leave, for their comparison.
struct Result {
    std::uint64_t lines = 0, cancelled = 0;  // lines kept; lines with a cancellation month
    double debe = 0, haber = 0;              // local accumulators of the movement accounts
    double saldos = 0, saldod = 0;           // counterparty balances
    std::string text() const {
        char b[256];
        std::snprintf(b, sizeof b, "%llu lines (%llu cancelled), accumulators %.2f / %.2f, balances %.2f / %.2f",
                      static_cast<unsigned long long>(lines), static_cast<unsigned long long>(cancelled), debe, haber,
                      saldos, saldod);
        return b;
    }
    bool same(const Result& o) const {
        auto near = [](double a, double b) { return std::abs(a - b) <= 0.01 + 1e-9 * std::abs(b); };
        return lines == o.lines && cancelled == o.cancelled && near(debe, o.debe) && near(haber, o.haber) &&
               near(saldos, o.saldos) && near(saldod, o.saldod);
    }
};
Result g_maintained;  // what the store's maintenance left, from its last run
bool g_haveMaintained = false;

// What the file maintenance left in the company, read from its files.
Result storeResult() {
    Result r;
    store::Store s;
    const fs::path company = companyFolder(startFolder());
    {
        store::WorkArea* vou = s.use((company / "zdr_vou").string(), "vou", false);
        const store::Field mesc = vou->field("MESC");
        vou->forEach([&] {
            ++r.lines;
            if (vou->text(mesc) != "  ") ++r.cancelled;
        });
        s.closeAll();
    }
    {
        store::WorkArea* plan = s.use((company / "zdr_plan").string(), "plan", false);
        std::vector<store::Field> debe, haber;
        for (int m = 0; m <= 13; ++m) {
            debe.push_back(plan->field(app::monthField("DEBE", app::monthCode(m))));
            haber.push_back(plan->field(app::monthField("HABER", app::monthCode(m))));
        }
        store::Decimal d, h;
        const store::Field bd = plan->field("BD");
        plan->forEach([&] {
            if (plan->text(bd) != "3") return;
            for (std::size_t m = 0; m < debe.size(); ++m) {
                d += plan->num(debe[m]);
                h += plan->num(haber[m]);
            }
        });
        r.debe = std::stod(d.toFixed(2));
        r.haber = std::stod(h.toFixed(2));
        s.closeAll();
    }
    {
        store::WorkArea* pc = s.use((company / "zdr_pc").string(), "pc", false);
        store::Decimal ls, ds;
        const store::Field saldos = pc->field("SALDOS"), saldod = pc->field("SALDOD");
        pc->forEach([&] {
            ls += pc->num(saldos);
            ds += pc->num(saldod);
        });
        r.saldos = std::stod(ls.toFixed(2));
        r.saldod = std::stod(ds.toFixed(2));
        s.closeAll();
    }
    return r;
}

Result sqliteResult(const std::string& db) {
    SqliteDb d(db);
    Result r;
    Stmt lines(d, "SELECT count(*), total(mesc <> '') FROM vou");
    lines.step();
    r.lines = static_cast<std::uint64_t>(sqlite3_column_int64(lines.get(), 0));
    r.cancelled = static_cast<std::uint64_t>(sqlite3_column_double(lines.get(), 1));
    Stmt acc(d, "SELECT total(a.ld), total(a.lc) FROM acc a JOIN plan p ON p.cuenta = a.cuenta AND p.bd = '3'");
    acc.step();
    r.debe = sqlite3_column_double(acc.get(), 0);
    r.haber = sqlite3_column_double(acc.get(), 1);
    Stmt pc(d, "SELECT total(saldos), total(saldod) FROM pc");
    pc.step();
    r.saldos = sqlite3_column_double(pc.get(), 0);
    r.saldod = sqlite3_column_double(pc.get(), 1);
    return r;
}

void maintenance(benchmark::State& st) {
    for (auto _ : st) {
        prepareCompany();
        ChildRun r = inChild([] {
            app::Context ctx;
            openShared(ctx);
            double t0 = nowSeconds(), last = t0;
            std::string step = "open";
            // Where the time goes, step by step, on standard error.
            auto done = vouchers::maintainFiles(ctx, [&](const std::string& next) {
                const double now = nowSeconds();
                std::fprintf(stderr, "  %-32s %7.0f ms\n", step.c_str(), (now - last) * 1e3);
                step = next;
                last = now;
            });
            double t1 = nowSeconds();
            std::fprintf(stderr, "  %-32s %7.0f ms\n", step.c_str(), (t1 - last) * 1e3);
            if (!done) throw std::runtime_error(done.message());
            return t1 - t0;
        });
        if (!r.ok) {
            st.SkipWithError("the maintenance failed");
            return;
        }
        g_maintained = storeResult();
        g_haveMaintained = true;
        std::fprintf(stderr, "  the store left %s\n", g_maintained.text().c_str());
        st.SetIterationTime(r.seconds);
        st.counters["peak_MB"] = static_cast<double>(r.peakKb) / 1024.0;
        st.counters["cpu_ms"] = r.cpuSeconds * 1e3;
    }
}

// The same work in SQL. Amounts are rounded as the maintenance rounds them.
const char* const kSqlMaintenance = R"SQL(
BEGIN;
DELETE FROM vou WHERE vou = 0 OR mesv = '' OR t = '' OR (cuenta = '' AND debe = 0 AND haber = 0)
    OR mesv NOT IN ('00','01','02','03','04','05','06','07','08','09','10','11','12','13');
REINDEX vou;
UPDATE vou SET mesc = '' WHERE mesc <> '' AND cuenta IN (SELECT cuenta FROM plan WHERE cta = 'S');
UPDATE vou SET cc = '' WHERE cc <> '' AND cuenta NOT IN (SELECT cuenta FROM plan WHERE cru <> '');
DELETE FROM acc;
INSERT INTO acc
  SELECT v.cuenta, v.mesv,
    sum(CASE WHEN v.moneda = 'D' THEN round(v.debe * v.tc, 2) ELSE v.debe END),
    sum(CASE WHEN v.moneda = 'D' THEN round(v.haber * v.tc, 2) ELSE v.haber END),
    sum(CASE WHEN v.moneda = 'D' THEN v.debe WHEN v.tc <> 0 THEN round(v.debe / v.tc, 2) ELSE 0 END),
    sum(CASE WHEN v.moneda = 'D' THEN v.haber WHEN v.tc <> 0 THEN round(v.haber / v.tc, 2) ELSE 0 END)
  FROM vou v JOIN plan p ON p.cuenta = v.cuenta AND p.bd = '3'
  GROUP BY v.cuenta, v.mesv;
INSERT INTO acc
  SELECT substr(a.cuenta, 1, 2), a.mesv, sum(a.ld), sum(a.lc), sum(a.dd), sum(a.dc)
  FROM acc a WHERE length(a.cuenta) > 2 AND substr(a.cuenta, 1, 2) IN (SELECT cuenta FROM plan)
  GROUP BY substr(a.cuenta, 1, 2), a.mesv;
UPDATE pc SET saldos = 0, saldod = 0;
UPDATE pc SET saldos = s.ls, saldod = s.ds FROM (
  SELECT v.rut AS rut, sum(CASE WHEN v.moneda = 'D' THEN 0 ELSE v.debe - v.haber END) AS ls,
         sum(CASE WHEN v.moneda = 'D' THEN v.debe - v.haber ELSE 0 END) AS ds
  FROM vou v JOIN plan p ON p.cuenta = v.cuenta AND p.bd = '3' AND p.cta = 'S'
  WHERE v.rut <> '' AND v.tc <> 0 GROUP BY v.rut) AS s
  WHERE pc.rut = s.rut;
UPDATE vou SET mesc = g.latest FROM (
  SELECT v.cuenta AS cuenta, v.rut AS rut, v.doc AS doc, v.numero AS numero, max(v.mesv) AS latest
  FROM vou v JOIN plan p ON p.cuenta = v.cuenta AND p.cta = 'S'
  WHERE v.rut <> ''
  GROUP BY v.cuenta, v.rut, v.doc, v.numero
  HAVING round(total(CASE WHEN v.tc <> 0 THEN v.debe END), 2) = round(total(CASE WHEN v.tc <> 0 THEN v.haber END), 2)
     AND total(CASE WHEN v.tc <> 0 THEN v.debe END) <> 0) AS g
  WHERE vou.rut <> '' AND vou.cuenta = g.cuenta AND vou.rut = g.rut AND vou.doc = g.doc AND vou.numero = g.numero;
COMMIT;
)SQL";

// A copy of the loaded rows with the seven indexes, and the chart and counterparties of
// the company, for each run.
std::string prepareSqlite() {
    const std::string db = (startFolder() / "maintenance.sqlite").string();
    copySqlite(g_dir, db);
    SqliteDb d(db);
    for (std::size_t i = 0; i < kOrders.size(); ++i) {
        d.exec(std::string("DROP INDEX IF EXISTS ") + kOrders[i].file);
        d.exec(createIndexSql(i));
    }
    d.exec("CREATE TABLE plan (cuenta TEXT PRIMARY KEY, bd TEXT, cta TEXT, cru TEXT)");
    d.exec("CREATE TABLE pc (rut TEXT PRIMARY KEY, saldos NUMERIC, saldod NUMERIC)");
    d.exec("CREATE TABLE acc (cuenta TEXT, mesv TEXT, ld NUMERIC, lc NUMERIC, dd NUMERIC, dc NUMERIC)");
    store::Store s;
    d.exec("BEGIN");
    {
        Stmt ins(d, "INSERT OR IGNORE INTO plan VALUES (?, ?, ?, ?)");
        store::WorkArea* plan = s.use((companyFolder(startFolder()) / "zdr_plan").string(), "plan", true, true, true);
        plan->forEach([&] {
            ins.bindText(1,
                         std::string(plan->text("CUENTA")).substr(0, plan->text("CUENTA").find_last_not_of(' ') + 1));
            ins.bindText(2, plan->text("BD"));
            ins.bindText(3, plan->text("CTA") == " " ? "" : plan->text("CTA"));
            ins.bindText(4, plan->text("CRU") == " " ? "" : plan->text("CRU"));
            ins.step();
            ins.reset();
        });
        s.closeAll();
        Stmt insPc(d, "INSERT OR IGNORE INTO pc VALUES (?, 0, 0)");
        store::WorkArea* pc = s.use((companyFolder(startFolder()) / "zdr_pc").string(), "pc", true, true, true);
        pc->forEach([&] {
            insPc.bindText(1, std::string(pc->text("RUT")).substr(0, pc->text("RUT").find_last_not_of(' ') + 1));
            insPc.step();
            insPc.reset();
        });
        s.closeAll();
    }
    d.exec("COMMIT");
    return db;
}

void sqliteMaintenance(benchmark::State& st) {
    for (auto _ : st) {
        prepareCompany();
        const std::string db = prepareSqlite();
        ChildRun r = inChild([&db] {
            SqliteDb d(db);
            double t0 = nowSeconds();
            d.exec(kSqlMaintenance);
            return nowSeconds() - t0;
        });
        if (!r.ok) {
            st.SkipWithError("the SQLite maintenance failed");
            return;
        }
        st.SetIterationTime(r.seconds);
        st.counters["peak_MB"] = static_cast<double>(r.peakKb) / 1024.0;
        st.counters["cpu_ms"] = r.cpuSeconds * 1e3;
        const Result theirs = sqliteResult(db);
        std::fprintf(stderr, "  SQLite left %s\n", theirs.text().c_str());
        if (!g_haveMaintained) {
            st.SkipWithError("no maintenance of the store to compare with");
            return;
        }
        if (!theirs.same(g_maintained)) {
            st.SkipWithError(
                ("the maintenances differ: " + g_maintained.text() + " here, " + theirs.text() + " in SQLite").c_str());
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_dir = bench::readSettings();
    if (g_dir.empty()) return 2;
    g_sum = Summary::read((fs::path(g_dir) / kSummaryFile).string());
    add("posting/module_shared_10000_lines", posting, true);
    add("posting/group_of_100_lines_shared", groupLines, true);
    add("maintenance/store", maintenance, true);
    add("maintenance/sqlite", sqliteMaintenance, true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
