// Benchmarks of the opening entry of a new year and of the bank reconciliation on the company
// made of the generated voucher lines (see qrx_bench_gen).
//
// The previous year is the company of the generated lines made in QRX_BENCH_DIR/year as for
// the balances (the chart holds every account the lines use, receivables, payables and the
// other document classes kept by document), but for its cash: every line of class 10 is a
// movement of the bank account 104101 of the template chart, none reconciled (the generated
// cash lines are spread over ten accounts, most of them cash accounts of the template chart);
// then the file maintenance builds the accumulators and the cancellation months of the
// document groups. The new year is made
// beside it in QRX_BENCH_DIR/year_new: the previous company's tables without its voucher
// lines (an empty voucher table with its seven orders), year + 1, month "00" open, opening
// rates, the template's result account and origin of generated vouchers. A pristine copy of
// it is kept, and put back before every run, so that every run starts alike. Both folders are
// made once per data folder (the file "ready" of each is reused); nothing of the shared
// generated data is written. SQLite works on its own copy of vou.sqlite (year.sqlite here).
// - the opening entry (U_CIERRE's run: prepareOpening and writeOpening) into month "00" of the
//   new year, in a child process per repetition (its CPU time and peak memory its own); the
//   child says how many lines of each kind it wrote and checks that the voucher balances;
// - the reconciliation list of that bank account (P_CONCI's "Cargar":
//   the movements of the working month and the earlier ones not reconciled, in date order,
//   written into tmplma), the company opened shared, working month 12; SQLite: the same rows
//   by a SELECT over an index on the account, stepped (both agree on count and amounts);
// - setting the reconciliation month of a movement (processes::reconcile, through
//   vouchers::setReconciliationMonth under the line's lock, shared): the mean over 50
//   movements spread over the list, each put back untimed afterwards; and the screen's whole
//   mark, which also writes the month into the rows of tmplma it reached;
// - the reconciliation statement of that account (statement + tmpcb with its index;
//   information).
//
//   QRX_BENCH_DIR=DIR qrx_bench_year [benchmark options]
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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
#include "processes/opening.h"
#include "processes/reconciliation.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/script.h"
#include "vouchers/posting.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

std::string g_dir;
const int kListMonth = 12;  // the working month of the reconciliation
const int kMarks = 50;      // movements marked by the mark benchmarks

fs::path previousStart() { return fs::path(g_dir) / "year"; }
fs::path newStart() { return fs::path(g_dir) / "year_new"; }
fs::path pristine() { return newStart() / "pristine"; }
std::string sqlitePath() { return (previousStart() / "year.sqlite").string(); }

// The bank account of the reconciliation benchmarks: the generated lines of class 10 are
// spread over ten accounts, most of them cash accounts of the template chart; in this copy
// they are all movements of one bank account, none reconciled yet, so that its list is about
// the size a busy account reaches (some 60,000 movements of 1,000,000 lines).
const char* const kBank = "104101";
std::string g_account = kBank;

// The lines of class 10 moved to kBank, their reconciliation month blank.
void oneBankAccount(const fs::path& company) {
    store::Store s;
    store::WorkArea* vou = s.use((company / "zdr_vou").string(), "vou", false);
    const store::Field cuenta = vou->field("CUENTA"), mesc = vou->field("MESC");
    long moved = 0;
    vou->forEach([&] {
        if (vou->text(cuenta).substr(0, 2) != "10") return;
        vou->put(cuenta, store::Value(std::string(kBank)));
        vou->put(mesc, store::Value(std::string("  ")));
        ++moved;
    });
    s.closeAll();
    std::printf("year: %ld lines of class 10 moved to the bank account %s\n", moved, kBank);
}
const char* const kOneBankSql = "UPDATE vou SET cuenta = '104101', mesc = '' WHERE substr(cuenta, 1, 2) = '10'";

// ---------------------------------------------------------------- the new year

// The new year's company: the previous company's files but its voucher lines, an empty
// voucher table with its orders, and the parameters of an opening.
void makeNewYear() {
    const fs::path ready = newStart() / "ready";
    if (fs::exists(ready)) {
        std::printf("new year reused from %s\n", newStart().c_str());
        return;
    }
    const fs::path previous = companyFolder(previousStart()), company = companyFolder(newStart());
    fs::remove_all(newStart());
    fs::create_directories(company);
    fs::create_directories(newStart() / "drive_c" / "QRX2012");
    std::vector<std::string> vouIndexes;
    for (const app::CompanyTable& t : app::companyTables())
        if (std::string(t.file) == "zdr_vou")
            for (const app::IndexDef& ix : t.indexes) vouIndexes.push_back(std::string(ix.file) + ".ntx");
    for (const auto& e : fs::directory_iterator(previous)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || e.path().stem() == "zdr_vou" ||
            std::find(vouIndexes.begin(), vouIndexes.end(), name) != vouIndexes.end())
            continue;
        fs::copy_file(e.path(), company / name);
    }
    store::Store s;
    std::vector<store::FieldDef> defs;
    {
        store::WorkArea* v = s.use((previous / "zdr_vou").string(), "pv", true);
        if (!v) throw std::runtime_error("no se pudo abrir la tabla de comprobantes anterior");
        for (const auto& f : v->fields()) defs.push_back({f.name, f.type, f.length, f.decimals});
        s.closeAll();
    }
    store::Store::createTable((company / "zdr_vou").string(), defs);
    {
        store::WorkArea* v = s.use((company / "zdr_vou").string(), "vou", false);
        for (const app::CompanyTable& t : app::companyTables())
            if (std::string(t.file) == "zdr_vou")
                for (const app::IndexDef& ix : t.indexes)
                    v->createIndex((company / ix.file).string(), ix.key, ix.forCondition);
        s.closeAll();
    }
    {
        store::WorkArea* var = s.use((company / "zdr_var").string(), "var", false);
        var->goTop();
        const std::string year = app::alltrim(var->text("VAR5"));
        var->put("VAR5", store::Value(std::to_string(std::stoi(year.empty() ? "2012" : year) + 1)));
        var->put("MES00", store::Value(std::string("N")));
        var->put("TCC00", store::Value(store::Decimal::of("2.55100")));
        var->put("TCV00", store::Value(store::Decimal::of("2.55600")));
        if (app::rtrim(var->text("TOA")).empty()) var->put("TOA", store::Value(std::string("09")));
        if (app::rtrim(var->text("VAR28")).empty()) var->put("VAR28", store::Value(std::string("5911")));
        s.closeAll();
    }
    fs::copy(company, pristine(), fs::copy_options::recursive);
    std::ofstream(ready) << "new year made from " << previous.string() << "\n";
}

// Puts the new year back as it was made.
void restoreNewYear() {
    const fs::path company = companyFolder(newStart());
    fs::remove_all(company);
    fs::copy(pristine(), company, fs::copy_options::recursive);
}

void opening(benchmark::State& st) {
    for (auto _ : st) {
        restoreNewYear();
        ChildRun r = inChild([] {
            ui::install(std::make_shared<ui::ScriptBackend>());
            app::Context ctx;
            ui::connectStore(ctx.store);
            openForReports(ctx, newStart());
            app::setWorkingMonth(ctx, 0);
            const std::string previous = companyFolder(previousStart()).string();
            const double t0 = nowSeconds();
            platform::Result<processes::OpeningPlan> plan = processes::prepareOpening(ctx, previous);
            if (!plan) throw std::runtime_error(plan.message());
            const double t1 = nowSeconds();
            platform::Result<processes::OpeningDone> done = processes::writeOpening(ctx, plan.value());
            const double t = nowSeconds() - t0;
            if (!done) throw std::runtime_error(done.message());
            const processes::OpeningPlan& p = plan.value();
            if (done.value().written != p.lines() || p.debit != p.credit || p.debitD != p.creditD)
                throw std::runtime_error("the opening voucher does not balance or lost lines");
            std::fprintf(stderr,
                         "  opening: %d document lines, %d balance lines, %d result lines; built in %.2f s, "
                         "written in %.2f s; debit %s\n",
                         p.documents, p.balances, p.results, t1 - t0, t - (t1 - t0), p.debit.toFixed(2).c_str());
            ctx.store.closeAll();
            return t;
        });
        if (!r.ok) {
            st.SkipWithError("the opening entry failed");
            break;
        }
        st.SetIterationTime(r.seconds);
        st.counters["cpu_ms"] = r.cpuSeconds * 1e3;
        st.counters["peak_mb"] = static_cast<double>(r.peakKb) / 1024.0;
    }
    // The lines written, counted in the new year as the run left it.
    {
        store::Store s;
        store::WorkArea* v = s.use((companyFolder(newStart()) / "zdr_vou").string(), "v", true);
        st.counters["rows"] = v ? static_cast<double>(v->recCount()) : 0;
        s.closeAll();
    }
    st.counters["target_ms"] = 5000;
    st.SetLabel("Opening entry `U_CIERRE` of the new year from the whole previous year, into month 00");
}

// ---------------------------------------------------------------- the reconciliation

// The previous company opened shared in the working month of the reconciliation.
struct Opened {
    app::Context ctx;
    Opened() {
        ui::connectStore(ctx.store);
        openForReports(ctx, previousStart());
        app::setWorkingMonth(ctx, kListMonth);
    }
    ~Opened() { ctx.store.closeAll(); }
};

void list(benchmark::State& st) {
    Opened o;
    std::size_t rows = 0;
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        const std::vector<processes::Movement> l = processes::movements(o.ctx, g_account, processes::ListOrder::Date);
        platform::Status s = processes::writeList(o.ctx, l);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        if (!s) {
            st.SkipWithError(s.message().c_str());
            break;
        }
        rows = l.size();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = static_cast<double>(rows);
    st.counters["target_ms"] = 300;
    st.SetLabel("Reconciliation list `P_CONCI` of bank account " + g_account + ", month " + app::monthCode(kListMonth) +
                ", by date, into `tmplma`");
}

// Every line of the account as it is now: its record, what posting reads of it, its MESC.
std::map<std::uint32_t, std::pair<vouchers::Line, std::string>> accountLines(app::Context& ctx) {
    std::map<std::uint32_t, std::pair<vouchers::Line, std::string>> out;
    store::WorkArea& vou = ctx.store.area("vou");
    const store::WorkArea::Cursor keep = vou.cursor();
    vou.clearScopes();
    vou.setOrder(vouchers::kOrderAccount);
    const std::string key = app::padded(g_account, 10);
    for (bool on = vou.seek(store::Value(key), false); on && !vou.eof() && vou.text("CUENTA") == key; vou.skip())
        out[vou.recno()] = {vouchers::Line::read(vou), vou.text("MESC")};
    vou.restore(keep, false);
    return out;
}

// Marks kMarks unreconciled movements spread over the list with month "13", each timed, and
// puts back (untimed) every line a mark reached. With `screen`, each mark also rewrites the
// list as P_CONCI does after a mark.
void mark(benchmark::State& st, bool screen) {
    Opened o;
    double worst = 0;
    for (auto _ : st) {
        std::vector<processes::Movement> l = processes::movements(o.ctx, g_account, processes::ListOrder::Date);
        std::vector<std::size_t> chosen;
        for (std::size_t i = 0; i < l.size() && chosen.size() < static_cast<std::size_t>(kMarks);
             i += std::max<std::size_t>(1, l.size() / kMarks))
            if (app::rtrim(l[i].mesc).empty()) chosen.push_back(i);
        if (chosen.empty()) {
            st.SkipWithError("no unreconciled movement to mark");
            break;
        }
        if (screen) {
            if (platform::Status w = processes::writeList(o.ctx, l); !w) {
                st.SkipWithError(w.message().c_str());
                break;
            }
        }
        std::vector<std::string> mescs;
        for (const processes::Movement& m : l) mescs.push_back(m.mesc);
        const auto before = accountLines(o.ctx);
        double total = 0, cpu = 0;
        worst = 0;
        for (std::size_t i : chosen) {
            double t0 = nowSeconds(), c0 = cpuSeconds();
            platform::Status s = processes::reconcile(o.ctx, l[i], "13");
            std::vector<std::size_t> reached;
            if (s && screen) {
                reached = processes::markedInList(l, l[i], "13");
                s = processes::updateList(o.ctx, l, reached);
            }
            const double t = nowSeconds() - t0;
            cpu += cpuSeconds() - c0;
            if (!s) {
                st.SkipWithError(s.message().c_str());
                return;
            }
            total += t;
            worst = std::max(worst, t);
            for (std::size_t r : reached) l[r].mesc = mescs[r];
            // Back as it was: every line of the account whose month changed.
            for (const auto& [recno, now] : accountLines(o.ctx)) {
                const auto& was = before.at(recno);
                if (now.second == was.second) continue;
                if (platform::Status b =
                        vouchers::setReconciliationMonth(o.ctx, recno, now.first, now.second, was.second);
                    !b) {
                    st.SkipWithError(b.message().c_str());
                    return;
                }
            }
        }
        if (accountLines(o.ctx) != before) {
            st.SkipWithError("the account's lines were not put back as they were");
            return;
        }
        st.SetIterationTime(total / static_cast<double>(chosen.size()));
        st.counters["cpu_ms"] = cpu / static_cast<double>(chosen.size()) * 1e3;
        st.counters["marks"] = static_cast<double>(chosen.size());
    }
    st.counters["worst_ms"] = worst * 1e3;
    if (screen) {
        st.SetLabel("The screen's mark: the month set, then the rows it reached in `tmplma` (mean of " +
                    std::to_string(kMarks) + " movements)");
        st.counters["target_ms"] = 20;
    } else {
        st.counters["target_ms"] = 20;
        st.SetLabel(
            "Reconciliation month of one movement set (`reconcile`, through `setReconciliationMonth` under "
            "the line's lock, shared; mean of " +
            std::to_string(kMarks) + " movements)");
    }
}

void statement(benchmark::State& st) {
    Opened o;
    std::size_t rows = 0;
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        const processes::Statement s = processes::statement(o.ctx, g_account);
        platform::Status w = processes::writeStatement(o.ctx, s);
        double t1 = nowSeconds(), c1 = cpuSeconds();
        if (!w) {
            st.SkipWithError(w.message().c_str());
            break;
        }
        rows = s.rows.size() + 4;
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = static_cast<double>(rows);
    st.SetLabel("Reconciliation statement of " + g_account + " into `tmpcb` with its index (information)");
}

// ---------------------------------------------------------------- SQLite

// The generated lines copied from vou.sqlite, with an index on the account (the list's
// order 3) once.
void prepareSqlite() {
    const fs::path ready = previousStart() / "sqlite-ready";
    if (fs::exists(ready)) return;
    fs::remove(sqlitePath());
    fs::copy_file(fs::path(g_dir) / kSqliteFile, sqlitePath());
    SqliteDb db(sqlitePath());
    db.exec(kOneBankSql);
    db.exec("CREATE INDEX v3 ON vou(cuenta)");
    std::ofstream(ready) << "vou.sqlite copied, class 10 moved to one bank account, index on cuenta\n";
}

const char* const kListSql =
    "SELECT rowid, mesv, t, vou, fecha, cuenta, debe, haber, moneda, tc, glosa, rut, doc, numero, fechad, fechav, "
    "mesc FROM vou WHERE cuenta = ?1 AND mesv <= ?2 AND (mesv = ?2 OR mesc = '') AND tc <> 0 ORDER BY fecha";

void sqliteList(benchmark::State& st) {
    SqliteDb db(sqlitePath());
    std::size_t rows = 0;
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        Stmt q(db, kListSql);
        q.bindText(1, g_account);
        q.bindText(2, app::monthCode(kListMonth));
        rows = 0;
        while (q.step()) ++rows;
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
    st.counters["rows"] = static_cast<double>(rows);
}

// One row's MESC set and put back by rowid, each a transaction (synchronous OFF, as the store
// writes): the counterpart of a mark.
void sqliteMark(benchmark::State& st) {
    SqliteDb db(sqlitePath());
    db.exec("PRAGMA synchronous = OFF");
    std::vector<std::int64_t> ids;
    {
        Stmt q(db, kListSql);
        q.bindText(1, g_account);
        q.bindText(2, app::monthCode(kListMonth));
        std::vector<std::int64_t> all;
        while (q.step())
            if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 16))).empty())
                all.push_back(sqlite3_column_int64(q.get(), 0));
        for (std::size_t i = 0; i < all.size() && ids.size() < static_cast<std::size_t>(kMarks);
             i += std::max<std::size_t>(1, all.size() / kMarks))
            ids.push_back(all[i]);
    }
    for (auto _ : st) {
        double total = 0, cpu = 0;
        for (std::int64_t id : ids) {
            double t0 = nowSeconds(), c0 = cpuSeconds();
            Stmt u(db, "UPDATE vou SET mesc = '13' WHERE rowid = ?1 AND mesc = ''");
            u.bindInt(1, id);
            u.step();
            total += nowSeconds() - t0;
            cpu += cpuSeconds() - c0;
            Stmt back(db, "UPDATE vou SET mesc = '' WHERE rowid = ?1");
            back.bindInt(1, id);
            back.step();
        }
        st.SetIterationTime(ids.empty() ? 0 : total / static_cast<double>(ids.size()));
        st.counters["cpu_ms"] = ids.empty() ? 0 : cpu / static_cast<double>(ids.size()) * 1e3;
    }
}

// ---------------------------------------------------------------- both agree

// The list here and in SQLite: as many rows, the same debit and credit in cents.
bool agree() {
    std::vector<processes::Movement> l;
    {
        Opened o;
        l = processes::movements(o.ctx, g_account, processes::ListOrder::Date);
    }
    store::Decimal debe, haber;
    for (const processes::Movement& m : l) {
        debe += m.line.debe;
        haber += m.line.haber;
    }
    SqliteDb db(sqlitePath());
    Stmt q(db,
           "SELECT count(*), sum(CAST(round(debe * 100) AS INTEGER)), sum(CAST(round(haber * 100) AS INTEGER)) FROM "
           "vou WHERE cuenta = ?1 AND mesv <= ?2 AND (mesv = ?2 OR mesc = '') AND tc <> 0");
    q.bindText(1, g_account);
    q.bindText(2, app::monthCode(kListMonth));
    q.step();
    const auto rows = static_cast<std::size_t>(sqlite3_column_int64(q.get(), 0));
    const std::string d = store::Decimal::fromUnits(sqlite3_column_int64(q.get(), 1), 2).toFixed(2),
                      h = store::Decimal::fromUnits(sqlite3_column_int64(q.get(), 2), 2).toFixed(2);
    const bool ok = rows == l.size() && d == debe.toFixed(2) && h == haber.toFixed(2);
    std::printf(
        "check: reconciliation list of %s, %zu rows (debit %s, credit %s) here, %zu rows (%s, %s) in SQLite%s\n",
        g_account.c_str(), l.size(), debe.toFixed(2).c_str(), haber.toFixed(2).c_str(), rows, d.c_str(), h.c_str(),
        ok ? ", the same" : ": they DIFFER");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_dir = bench::readSettings();
    if (g_dir.empty()) return 2;
    ui::install(std::make_shared<ui::ScriptBackend>());
    try {
        makeMaintainedCompany(g_dir, previousStart(), oneBankAccount);
        makeNewYear();
        prepareSqlite();
        if (!agree()) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    add("year/opening", opening, true);
    add("year/reconciliation/list", list, true);
    add("sqlite/year/reconciliation/list", sqliteList, true);
    add(
        "year/reconciliation/mark", [](benchmark::State& st) { mark(st, false); }, true);
    add("sqlite/year/reconciliation/mark", sqliteMark, true);
    add(
        "year/reconciliation/mark_screen", [](benchmark::State& st) { mark(st, true); }, true);
    add("year/reconciliation/statement", statement, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
