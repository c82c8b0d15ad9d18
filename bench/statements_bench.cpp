// Benchmarks of the financial statements on the company made of the generated voucher lines
// (see qrx_bench_gen): the classified balance sheet with the income statements and ratios
// (CALBG), the cash flow statement (CALFE) and the statement of changes in equity (CALECPN),
// each beside SQLite computing the same sums, checked equal before anything is timed.
//
// The company is made in QRX_BENCH_DIR/statements as for the balances (the chart holds every
// account the lines use; the file maintenance builds the accumulators). Then, once per data
// folder (the file "statements-ready"), in this copy only:
// - every movement account without a link in a statement format takes the link of the
//   nearest account of the installation's chart above it (the longest code it begins with)
//   that has one, for both formats (BG, BG2), so that the template's formats zdr_fb and
//   zdr_fb2 cover the chart;
// - the cash lines (class 10) get a cash-flow concept of the template's format zdr_fe and the
//   equity lines (class 5) a movement line of zdr_ecpn in FE, chosen from the voucher number
//   and the side of the line (the same rule is written in SQL below);
// - SQLite: statements.sqlite with a copy of the generated lines (vou.sqlite) given the same
//   codes, and the chart with its accumulators (in cents) and links.
// The company is then opened shared as the program opens it, working month 12:
// - CALBG, each format, accumulated, local currency: the sums of the linked accounts per
//   format line (tmpbg) and the statement rows (tmpbg2 with its four indexes); SQLite: the
//   same sums per line by GROUP BY over the chart (overdrafts to the liability line, the "R"
//   wildcard into both income statements);
// - CALFE accumulated (months "00" to "12"), local currency and dollars: SQLite the sums per
//   concept over the lines of class 1;
// - CALECPN (months "00" to "12"): SQLite the sums per movement line and equity column and
//   the result of the year from the chart.
//
//   QRX_BENCH_DIR=DIR qrx_bench_statements [benchmark options]
#include <sqlite3.h>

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
#include "reports/cashflow.h"
#include "reports/equity.h"
#include "reports/statements.h"
#include "store/store.h"
#include "ui/backend.h"
#include "ui/script.h"

using namespace bench;
namespace fs = std::filesystem;
using store::Decimal;

namespace {

std::string g_dir;
app::Context* g_ctx = nullptr;
const int kMonth = 12;

fs::path startFolder() { return fs::path(g_dir) / "statements"; }
std::string sqlitePath() { return (startFolder() / "statements.sqlite").string(); }

// ---------------------------------------------------------------- the company's own copy

// The concept codes given to the lines: cash coming in (8), going out (10), equity movements
// (6), each chosen by the voucher number.
const char* const kCashIn = "O001O002O003O004I001I004F101F103";
const char* const kCashOut = "O005O006O007O008O009I005I008F104F105F106";
const char* const kEquityCodes = "N101N102N103N104N106N107";

std::string conceptOf(const std::string& cuenta, bool debit, std::int64_t vou) {
    auto pick = [vou](const char* codes, int n) { return std::string(codes + (vou % n) * 4, 4); };
    if (cuenta.compare(0, 2, "10") == 0) return debit ? pick(kCashIn, 8) : pick(kCashOut, 10);
    if (cuenta.compare(0, 1, "5") == 0) return pick(kEquityCodes, 6);
    return "";
}

const std::string kConceptSql = std::string("UPDATE vou SET fe = CASE WHEN substr(cuenta, 1, 2) = '10' THEN") +
                                " CASE WHEN debe > 0 THEN substr('" + kCashIn + "', (vou % 8) * 4 + 1, 4)" +
                                " ELSE substr('" + kCashOut + "', (vou % 10) * 4 + 1, 4) END" + " ELSE substr('" +
                                kEquityCodes + "', (vou % 6) * 4 + 1, 4) END" +
                                " WHERE substr(cuenta, 1, 2) = '10' OR substr(cuenta, 1, 1) = '5'";

// Links every movement account without one to the link of the longest code it begins with.
void linkAccounts(const fs::path& company) {
    store::Store s;
    store::WorkArea* plan = s.use((company / "zdr_plan").string(), "plan", false);
    std::map<std::string, std::pair<std::string, std::string>> links;
    plan->forEach([&] {
        links[app::rtrim(plan->text("CUENTA"))] = {app::rtrim(plan->text("BG")), app::rtrim(plan->text("BG2"))};
    });
    int linked = 0;
    plan->forEach([&] {
        if (app::rtrim(plan->text("BD")) != "3") return;
        const std::string code = app::rtrim(plan->text("CUENTA"));
        for (const char* field : {"BG", "BG2"}) {
            if (!app::rtrim(plan->text(field)).empty()) continue;
            for (std::size_t n = code.size() - 1; n > 0; --n) {
                auto it = links.find(code.substr(0, n));
                if (it == links.end()) continue;
                const std::string& link = std::string(field) == "BG" ? it->second.first : it->second.second;
                if (link.empty()) continue;
                plan->put(field, store::Value(link));
                ++linked;
                break;
            }
        }
    });
    s.closeAll();
    std::printf("statements: %d links given to movement accounts\n", linked);
}

void codeLines(const fs::path& company) {
    store::Store s;
    store::WorkArea* vou = s.use((company / "zdr_vou").string(), "vou", false);
    const store::Field cuenta = vou->field("CUENTA"), debe = vou->field("DEBE"), number = vou->field("VOU"),
                       fe = vou->field("FE");
    long coded = 0;
    vou->forEach([&] {
        const Decimal d = vou->num(debe);
        const std::string code =
            conceptOf(std::string(vou->text(cuenta)), !d.isZero() && !d.isNegative(), vou->num(number).toInt());
        if (code.empty()) return;
        vou->put(fe, store::Value(code));
        ++coded;
    });
    s.closeAll();
    std::printf("statements: %ld lines of classes 10 and 5 coded\n", coded);
}

std::string monthSum(const char* prefix, int from, int to) {
    std::string s;
    for (int m = from; m <= to; ++m) s += (s.empty() ? "" : " + ") + app::monthField(prefix, app::monthCode(m));
    return s.empty() ? "0" : s;
}

void prepareSqlite(const fs::path& company) {
    fs::remove(sqlitePath());
    SqliteDb db(sqlitePath());
    db.exec("ATTACH DATABASE '" + (fs::path(g_dir) / kSqliteFile).string() + "' AS g");
    db.exec("CREATE TABLE vou AS SELECT * FROM g.vou");
    db.exec("DETACH DATABASE g");
    db.exec(kConceptSql);
    std::string columns = "cuenta TEXT PRIMARY KEY, bd TEXT, cta TEXT, bg TEXT, bg2 TEXT";
    std::vector<std::string> amounts;
    for (const char* prefix : {"DEBE", "HABER"})
        for (int m = 0; m <= 13; ++m) amounts.push_back(app::monthField(prefix, app::monthCode(m)));
    for (const std::string& a : amounts) columns += ", " + a + " INTEGER";
    db.exec("CREATE TABLE plan (" + columns + ")");
    std::string marks = "?, ?, ?, ?, ?";
    for (std::size_t i = 0; i < amounts.size(); ++i) marks += ", ?";
    Stmt ins(db, "INSERT INTO plan VALUES (" + marks + ")");
    store::Store s;
    store::WorkArea* plan = s.use((company / "zdr_plan").string(), "plan", true);
    db.exec("BEGIN");
    for (plan->goTop(); !plan->eof(); plan->skip()) {
        ins.reset();
        int i = 1;
        for (const char* f : {"CUENTA", "BD", "CTA", "BG", "BG2"}) ins.bindText(i++, app::rtrim(plan->text(f)));
        for (const std::string& a : amounts) ins.bindInt(i++, (plan->num(a) * Decimal(100)).rounded(0).toInt());
        ins.step();
    }
    db.exec("COMMIT");
    s.closeAll();
    db.exec("CREATE TABLE sums (code TEXT, col INTEGER, cents INTEGER)");
}

void prepare() {
    makeMaintainedCompany(g_dir, startFolder());
    const fs::path ready = startFolder() / "statements-ready";
    if (fs::exists(ready)) return;
    const double t0 = nowSeconds();
    const fs::path company = companyFolder(startFolder());
    linkAccounts(company);
    codeLines(company);
    prepareSqlite(company);
    std::ofstream(ready) << "accounts linked, concept codes on classes 10 and 5, statements.sqlite made\n";
    std::printf("statements: copy prepared in %.1f s\n", nowSeconds() - t0);
}

// ---------------------------------------------------------------- the program

void timed(benchmark::State& st, const std::function<void()>& run) {
    for (auto _ : st) {
        double t0 = nowSeconds(), c0 = cpuSeconds();
        run();
        double t1 = nowSeconds(), c1 = cpuSeconds();
        st.SetIterationTime(t1 - t0);
        st.counters["cpu_ms"] = (c1 - c0) * 1e3;
    }
}

// The rows of a work table of the work folder: each the fields named ("|" between, amounts
// with two decimals, texts trimmed).
std::vector<std::vector<std::string>> workRows(const std::string& table, const std::vector<std::string>& fields) {
    store::Store s;
    store::WorkArea* w = s.use(app::host(app::inFolder(g_ctx->TMPRUTA, table)), "w", true);
    if (!w) throw std::runtime_error("no se pudo leer " + table);
    std::vector<std::vector<std::string>> rows;
    for (w->goTop(); !w->eof(); w->skip()) {
        std::vector<std::string> row;
        for (const std::string& f : fields)
            row.push_back(w->info(w->field(f)).type == store::Type::Num ? w->num(f).toFixed(2)
                                                                        : app::rtrim(w->text(f)));
        rows.push_back(std::move(row));
    }
    s.closeAll();
    return rows;
}

void balanceSheet(benchmark::State& st, int format) {
    timed(st, [format] { reports::CALBG(*g_ctx, "S", format, 2); });
    st.counters["rows"] = static_cast<double>(workRows("tmpbg2", {"CUENTA"}).size());
    st.counters["target_ms"] = 50;
    st.SetLabel("Classified balance sheet, income statements and ratios `CALBG`, format " + std::to_string(format) +
                ", accumulated to month 12, into `tmpbg` and `tmpbg2` with its four indexes");
}

void cashFlow(benchmark::State& st, int currency) {
    timed(st, [currency] { reports::CALFE(*g_ctx, currency, 2); });
    st.counters["rows"] = static_cast<double>(workRows("tmpfe", {"CUENTA"}).size());
    st.counters["target_ms"] = 500;
    st.SetLabel(std::string("Cash flow statement `CALFE`, accumulated to month 12, ") +
                (currency == 1 ? "local currency" : "dollars") + ", into `tmpfe`");
}

void equity(benchmark::State& st) {
    timed(st, [] { reports::CALECPN(*g_ctx); });
    st.counters["rows"] = static_cast<double>(workRows("tmpecpn", {"CODIGO"}).size());
    st.counters["target_ms"] = 500;
    st.SetLabel("Statement of changes in equity `CALECPN`, months 00 to 12, into `tmpecpn`");
}

// ---------------------------------------------------------------- SQLite

// Half away from zero of P / D (P, D integers, D > 0), as SQL over integers.
std::string roundedQuotient(const std::string& p, const std::string& d) {
    return "(CASE WHEN (" + p + ") >= 0 THEN ((" + p + ") * 2 + (" + d + ")) / (2 * (" + d + ")) ELSE -((-(" + p +
           ") * 2 + (" + d + ")) / (2 * (" + d + "))) END)";
}

// The sums of the linked accounts per format line (col 0).
std::string balanceSheetSql(int format) {
    const std::string link = format == 1 ? "bg" : "bg2";
    const std::string d = monthSum("DEBE", 0, kMonth), c = monthSum("HABER", 0, kMonth);
    return "BEGIN; DELETE FROM sums; INSERT INTO sums"
           " WITH a AS (SELECT " +
           link + " AS link, cta = 'B' AS bank, " + d + " AS d, " + c +
           " AS c FROM plan WHERE bd = '3'),"
           " b AS (SELECT CASE WHEN bank AND d - c < 0 AND link <> '' THEN 'P' || substr(link, 2) ELSE link END"
           "   AS link, d, c FROM a),"
           " e AS (SELECT link, CASE WHEN substr(link, 1, 1) IN ('P', 'F', 'N', 'R') THEN c - d ELSE d - c END"
           "   AS amount FROM b)"
           " SELECT code, 0, sum(amount) FROM ("
           "   SELECT 'F' || substr(link, 2) AS code, amount FROM e WHERE substr(link, 1, 1) = 'R'"
           "   UNION ALL SELECT 'N' || substr(link, 2), amount FROM e WHERE substr(link, 1, 1) = 'R'"
           "   UNION ALL SELECT link, amount FROM e WHERE substr(link, 1, 1) <> 'R')"
           " GROUP BY code; COMMIT;";
}

// Local debit minus credit of a line in cents, as `n`, and its rate in units of 10^-5, as `r`.
const char* const kLineCents =
    "CAST(round(debe * 100) AS INTEGER) - CAST(round(haber * 100) AS INTEGER) AS n,"
    " CAST(round(tc * 100000) AS INTEGER) AS r";

// The sums per concept of the class-1 lines, months "00" to kMonth (col 0).
std::string cashFlowSql(int currency) {
    const std::string amount = currency == 1
                                   ? "CASE WHEN moneda = 'D' THEN " + roundedQuotient("n * r", "100000") + " ELSE n END"
                                   : "CASE WHEN moneda = 'S' THEN CASE WHEN r = 0 THEN 0 ELSE " +
                                         roundedQuotient("n * 100000", "r") + " END ELSE n END";
    return "BEGIN; DELETE FROM sums; INSERT INTO sums SELECT fe, 0, sum(" + amount + ") FROM (SELECT fe, moneda, " +
           kLineCents + " FROM vou WHERE mesv <= '" + app::monthCode(kMonth) +
           "' AND fe <> '' AND substr(cuenta, 1, 1) = '1') GROUP BY fe; COMMIT;";
}

// The sums per equity line and column, months "00" to kMonth; and the result of the year as
// the code "RESULT" (col 6).
std::string equitySql() {
    const std::string d = monthSum("DEBE", 0, kMonth), c = monthSum("HABER", 0, kMonth);
    return "BEGIN; DELETE FROM sums; INSERT INTO sums SELECT fe, col, sum(CASE WHEN moneda = 'D' THEN " +
           roundedQuotient("-n * r", "100000") +
           " ELSE -n END) FROM (SELECT fe, moneda, CASE substr(cuenta, 1, 2) WHEN '50' THEN 0 WHEN '51' THEN 1"
           " WHEN '52' THEN 2 WHEN '56' THEN 3 WHEN '58' THEN CASE WHEN substr(cuenta, 1, 3) = '582' THEN 4 ELSE 5"
           " END WHEN '59' THEN 6 ELSE -1 END AS col, " +
           kLineCents + " FROM vou WHERE mesv <= '" + app::monthCode(kMonth) +
           "' AND fe <> '') WHERE col >= 0 GROUP BY fe, col;"
           " INSERT INTO sums SELECT 'RESULT', 6, coalesce(sum(" +
           d + " - (" + c +
           ")), 0) FROM plan WHERE bd = '1' AND cuenta < '60';"
           " COMMIT;";
}

void sqlite(benchmark::State& st, const std::string& sql) {
    SqliteDb db(sqlitePath());
    db.exec("PRAGMA synchronous = OFF");
    timed(st, [&] { db.exec(sql); });
    Stmt count(db, "SELECT count(*) FROM sums");
    count.step();
    st.counters["rows"] = static_cast<double>(sqlite3_column_int64(count.get(), 0));
}

// code -> column -> amount in cents, as SQLite computed them.
std::map<std::string, std::map<int, std::string>> sqliteSums(const std::string& sql) {
    SqliteDb db(sqlitePath());
    db.exec(sql);
    Stmt q(db, "SELECT code, col, cents FROM sums");
    std::map<std::string, std::map<int, std::string>> out;
    while (q.step())
        out[reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0))][sqlite3_column_int(q.get(), 1)] =
            Decimal::fromUnits(sqlite3_column_int64(q.get(), 2), 2).toFixed(2);
    return out;
}

std::string sumOf(const std::map<std::string, std::map<int, std::string>>& sums, const std::string& code, int col) {
    auto it = sums.find(code);
    if (it == sums.end()) return "0.00";
    auto c = it->second.find(col);
    return c == it->second.end() ? "0.00" : c->second;
}

// ---------------------------------------------------------------- both agree

struct Check {
    std::string name;
    int compared = 0, nonzero = 0;
    std::vector<std::string> differences;
    void same(const std::string& what, const std::string& ours, const std::string& theirs) {
        ++compared;
        if (ours != "0.00") ++nonzero;
        if (ours != theirs && differences.size() < 5)
            differences.push_back(what + ": " + ours + " here, " + theirs + " in SQLite");
    }
    bool report() const {
        const bool ok = differences.empty() && nonzero > 0;
        std::printf("check: %s, %d amounts compared (%d not zero), %s\n", name.c_str(), compared, nonzero,
                    ok ? "the same in both" : "they DIFFER");
        for (const std::string& d : differences) std::printf("  %s\n", d.c_str());
        return ok;
    }
};

bool agreeBalanceSheet(int format) {
    reports::CALBG(*g_ctx, "S", format, 2);
    const auto sums = sqliteSums(balanceSheetSql(format));
    Check c{"CALBG format " + std::to_string(format) + ", sums per line of tmpbg"};
    std::map<std::string, bool> seen;
    for (const auto& row : workRows("tmpbg", {"CUENTA", "MONTO"})) {
        // A code written twice in the format takes the sum on its first line only.
        c.same(row[0], row[1], seen[row[0]] ? "0.00" : sumOf(sums, row[0], 0));
        seen[row[0]] = true;
    }
    return c.report();
}

// A concept line whose amount is the sum of its lines: no formula, no subtotal or total.
bool plainConcept(const std::string& code, const std::string& formula) {
    const bool subtotal = code.size() >= 4 && code[2] == '9' && code[3] == '9';
    return formula.empty() && !subtotal && code.compare(0, 3, "999") != 0;
}

bool agreeCashFlow(int currency) {
    reports::CALFE(*g_ctx, currency, 2);
    const auto sums = sqliteSums(cashFlowSql(currency));
    Check c{std::string("CALFE ") + (currency == 1 ? "local" : "dollars") + ", sums per concept of tmpfe"};
    for (const auto& row : workRows("tmpfe", {"CUENTA", "CTA", "MONTO"}))
        if (plainConcept(row[0], row[1])) c.same(row[0], row[2], sumOf(sums, row[0], 0));
    return c.report();
}

bool agreeEquity() {
    reports::CALECPN(*g_ctx);
    const auto sums = sqliteSums(equitySql());
    Check c{"CALECPN, sums per movement line and column of tmpecpn, and the result of the year"};
    std::vector<std::string> fields = {"CODIGO"};
    for (const char* f : reports::kEquityFields) fields.push_back(f);
    for (const auto& row : workRows("tmpecpn", fields)) {
        const std::string& code = row[0];
        if (code.empty() || code[0] != 'N' || (code.size() >= 4 && code[2] == '9' && code[3] == '9')) continue;
        for (int col = 0; col < reports::kEquityColumns; ++col) {
            const std::string theirs = code == "N105" && col == 6 ? sumOf(sums, "RESULT", 6) : sumOf(sums, code, col);
            c.same(code + " " + reports::kEquityFields[static_cast<std::size_t>(col)],
                   row[static_cast<std::size_t>(col) + 1], theirs);
        }
    }
    return c.report();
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
        prepare();
        openForReports(ctx, startFolder());
        app::setWorkingMonth(ctx, kMonth);
        bool ok = true;
        for (int format : {1, 2}) ok = agreeBalanceSheet(format) && ok;
        for (int currency : {1, 2}) ok = agreeCashFlow(currency) && ok;
        ok = agreeEquity() && ok;
        if (!ok) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    for (int format : {1, 2}) {
        const std::string f = std::to_string(format);
        add(
            "statements/balance_sheet/format" + f, [format](benchmark::State& st) { balanceSheet(st, format); }, true);
        add(
            "sqlite/statements/balance_sheet/format" + f,
            [format](benchmark::State& st) { sqlite(st, balanceSheetSql(format)); }, true);
    }
    for (int currency : {1, 2}) {
        const std::string c = currency == 1 ? "local" : "dollars";
        add(
            "statements/cash_flow/" + c, [currency](benchmark::State& st) { cashFlow(st, currency); }, true);
        add(
            "sqlite/statements/cash_flow/" + c, [currency](benchmark::State& st) { sqlite(st, cashFlowSql(currency)); },
            true);
    }
    add("statements/equity", equity, true);
    add(
        "sqlite/statements/equity", [](benchmark::State& st) { sqlite(st, equitySql()); }, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx.store.closeAll();
    return 0;
}
