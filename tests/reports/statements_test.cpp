// The classified balance sheet, the income statements and the ratios (CALBG). Golden work
// tables: a small format of our own (subtotals, totals, the "R" wildcard, ratios with a
// ratio of a ratio, a division by zero, a negative operand after "-", a malformed formula,
// a missing line and a line below) written into the company's format tables, the chart's
// accounts linked to it, a company posted through the posting module (a bank account that
// goes into overdraft, a dollar line), computed for the working months "02" and "00", in
// local currency and in dollars, monthly and accumulated, and compared whole. Then the
// result of the period without a line of its own, the format read while another
// workstation holds its lines, a random company that balances in every month, and the
// screens as the user meets them from the menu through the script backend.
#include "reports/statements.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "app/company.h"
#include "app/month.h"
#include "app/startup.h"
#include "app/strings.h"
#include "fixture.h"
#include "reports/formats.h"
#include "reports/operations.h"
#include "store/faults.h"
#include "support.h"
#include "support/files.h"
#include "support/readers.h"
#include "tests/vouchers/fixture.h"
#include "ui/qt/qt_backend.h"

namespace {

using store::Decimal;
using store::Value;
using vouchers_test::D;
using vouchers_test::Entry;

// Column order of the work table tmpbg2. Each expected row is these fields joined by '|', so a row
// reads as asset code, name and amount, then liability code, name and amount, then the two
// catalogue codes.
const std::vector<std::string> kFields = {"CUENTA", "NOMBRE", "MONTO", "CUENTA2", "NOMBRE2", "MONTO2", "SBS", "SBS2"};

// One format line as it is written into fb/fb2. `cta3` goes to the CTA3 field, which holds the
// ratio formula. `sbs` goes to the SBS field, which holds the catalogue code. Both default to
// empty.
struct Line {
    const char* cuenta;
    const char* nombre;
    const char* cta3 = "";
    const char* sbs = "";
};

// Stored out of order on purpose: the computation reads them in the format's order 2.
const std::vector<Line> kFormat = {
    {"RA01", "Liquidez corriente", "CA199/CP199"},
    {"RA02", "Liquidez en porcentaje", "CRA01*100"},
    {"RA03", "Ventas sobre costo", "CF101/CF102"},
    {"RA04", "Resultado sin gastos", "CF999-CF301"},
    {"RA05", "Formula mal escrita", "CA199//2"},
    {"RA06", "Linea que no existe", "CA777/2"},
    {"RA07", "Ratio de abajo", "CRA08+1"},
    {"RA08", "Sin formula"},
    {"X001", "Otra familia"},
    {"N101", "Ventas netas"},
    {"N201", "Compras"},
    {"N299", "VALOR AGREGADO"},
    {"N301", "Gastos de personal"},
    {"N999", "RESULTADO DEL EJERCICIO"},
    {"F101", "Ventas netas", "", "2D0101"},
    {"F102", "Costo de ventas"},
    {"F199", "UTILIDAD BRUTA"},
    {"F301", "Gastos de administracion"},
    {"F999", "RESULTADO DEL EJERCICIO"},
    {"P101", "Sobregiros bancarios"},
    {"P102", "Cuentas por pagar"},
    {"P199", "TOTAL PASIVO CORRIENTE"},
    {"P301", "Capital"},
    {"P302", "Resultado del ejercicio"},
    {"P399", "TOTAL PATRIMONIO"},
    {"P999", "TOTAL PASIVO Y PATRIMONIO", "", "1D070T"},
    {"A101", "Caja y bancos", "", "1D0101"},
    {"A102", "Cuentas por cobrar"},
    {"A199", "TOTAL ACTIVO CORRIENTE"},
    {"A201", "Inmuebles"},
    {"A299", "TOTAL ACTIVO NO CORRIENTE"},
    {"A999", "TOTAL ACTIVO", "", "1D020T"},
};

// The accounts posted and their links (format one; format two differs for 121201).
const std::vector<std::pair<const char*, const char*>> kLinks = {
    {"104101", "A101"}, {"104102", "A101"}, {"121201", "A102"}, {"331", "A201"},  {"421201", "P102"},
    {"5011", "P301"},   {"5911", "P302"},   {"7011", "R101"},   {"6011", "N201"}, {"6211", "R301"},
};

// Rate 4 throughout: the dollar accumulators are quarters of the local ones.
const std::vector<Entry> kPostings = {
    {.mesv = "00", .t = "05", .vou = 1, .cuenta = "104101", .debe = D("1000"), .tc = D("4")},
    {.mesv = "00", .t = "05", .vou = 1, .cuenta = "5011", .haber = D("1000"), .tc = D("4")},
    {.mesv = "01", .t = "01", .vou = 1, .cuenta = "331", .debe = D("2000"), .tc = D("4")},
    {.mesv = "01", .t = "01", .vou = 1, .cuenta = "421201", .haber = D("2000"), .tc = D("4")},
    // paid from the dollar account, which goes into overdraft
    {.mesv = "01", .t = "01", .vou = 2, .cuenta = "6011", .debe = D("400"), .tc = D("4")},
    {.mesv = "01", .t = "01", .vou = 2, .cuenta = "104102", .haber = D("100"), .moneda = "D", .tc = D("4")},
    {.mesv = "02", .t = "02", .vou = 1, .cuenta = "121201", .debe = D("1500"), .tc = D("4")},
    {.mesv = "02", .t = "02", .vou = 1, .cuenta = "7011", .haber = D("1500"), .tc = D("4")},
    {.mesv = "02", .t = "01", .vou = 3, .cuenta = "6211", .debe = D("300"), .tc = D("4")},
    {.mesv = "02", .t = "01", .vou = 3, .cuenta = "104101", .haber = D("300"), .tc = D("4")},
    // after the working month
    {.mesv = "03", .t = "02", .vou = 1, .cuenta = "104101", .debe = D("50"), .tc = D("4")},
    {.mesv = "03", .t = "02", .vou = 1, .cuenta = "7011", .haber = D("50"), .tc = D("4")},
};

// Reads a whole file as raw bytes so that two snapshots can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces every live record of the format table `alias` with `lines`. The type field TC is
// derived from each code by reports::lineType. The table is committed and left in order 1, which
// is the state the computation and `link` expect.
void writeFormat(app::Context& ctx, const char* alias, const std::vector<Line>& lines) {
    store::WorkArea& fb = ctx.store.area(alias);
    fb.setOrder(0);
    for (fb.goTop(); !fb.eof(); fb.skip()) {
        // Records that are already deleted are skipped, so running this again never touches them a
        // second time.
        if (fb.deleted()) continue;
        // Each record is locked before it is marked deleted and unlocked right after. The test
        // stops at the first lock that fails.
        ASSERT_TRUE(fb.recLock());
        fb.markDeleted();
        fb.unlock();
    }
    for (const Line& l : lines) {
        // appendBlank leaves the new record locked. The unlock after the puts releases it.
        ASSERT_TRUE(fb.appendBlank());
        fb.put("CUENTA", Value(l.cuenta));
        fb.put("NOMBRE", Value(l.nombre));
        fb.put("TC", Value(reports::lineType(l.cuenta)));
        fb.put("CTA3", Value(l.cta3));
        fb.put("SBS", Value(l.sbs));
        fb.unlock();
    }
    fb.commit();
    fb.setOrder(1);
}

// Writes `code` into `field` (BG or BG2) of one chart account. It seeks the account in order 1 and
// fails the test, naming the account, when the account is not in the chart.
void link(app::Context& ctx, const std::string& account, const char* field, const std::string& code) {
    store::WorkArea& plan = ctx.store.area("plan");
    plan.setOrder(1);
    ASSERT_TRUE(plan.seek(Value(account), false)) << account;
    ASSERT_TRUE(plan.recLock());
    plan.put(field, Value(code));
    plan.unlock();
}

// Clears both link fields on every chart record, so only the links the test sets afterwards feed
// the statements.
void unlinkAll(app::Context& ctx) {
    store::WorkArea& plan = ctx.store.area("plan");
    for (plan.goTop(); !plan.eof(); plan.skip()) {
        ASSERT_TRUE(plan.recLock());
        plan.put("BG", Value(""));
        plan.put("BG2", Value(""));
        plan.unlock();
    }
    plan.commit();
}

// One golden run: the working month, the currency code ("S" or "D") and the period (1 monthly, 2
// accumulated), with the whole expected tmpbg2 in file order.
struct Case {
    const char* name;
    int month;
    const char* currency;
    int period;
    std::vector<std::string> rows;  // tmpbg2, kFields
};

// The income statements and the ratios follow the same three blocks in every case.
std::vector<std::string> statementRows(const std::vector<std::string>& balance, const std::vector<std::string>& fun,
                                       const std::vector<std::string>& nat, const std::vector<std::string>& ratios) {
    // Builds the expected rows that follow the balance sheet. These are a blank separator row, the
    // five function rows, another separator, the five nature rows, two separators and the nine
    // ratio-family rows.
    std::vector<std::string> out = balance;
    // A separator row has empty codes and names and 0.00 on both sides.
    out.push_back("||0.00|||0.00||");
    const char* const fcodes[] = {"F101|Ventas netas|", "F102|Costo de ventas|", "F199|UTILIDAD BRUTA|",
                                  "F301|Gastos de administracion|", "F999|RESULTADO DEL EJERCICIO|"};
    for (std::size_t i = 0; i < fun.size(); ++i)
        out.push_back(fcodes[i] + fun[i] + "|||0.00|" + (i == 0 ? "2D0101" : "") + "|");
    out.push_back("||0.00|||0.00||");
    const char* const ncodes[] = {"N101|Ventas netas|", "N201|Compras|", "N299|VALOR AGREGADO|",
                                  "N301|Gastos de personal|", "N999|RESULTADO DEL EJERCICIO|"};
    for (std::size_t i = 0; i < nat.size(); ++i) out.push_back(ncodes[i] + nat[i] + "|||0.00||");
    out.push_back("||0.00|||0.00||");
    out.push_back("||0.00|||0.00||");
    const char* const rcodes[] = {"RA01|Liquidez corriente|",  "RA02|Liquidez en porcentaje|",
                                  "RA03|Ventas sobre costo|",  "RA04|Resultado sin gastos|",
                                  "RA05|Formula mal escrita|", "RA06|Linea que no existe|",
                                  "RA07|Ratio de abajo|",      "RA08|Sin formula|",
                                  "X001|Otra familia|"};
    // Nine ratio rows are always produced. Ratios the caller omits are 0.00, so the cases give
    // only RA01 to RA04 and RA05 to X001 come out as zero.
    for (std::size_t i = 0; i < 9; ++i)
        out.push_back(rcodes[i] + (i < ratios.size() ? ratios[i] : "0.00") + "|||0.00||");
    return out;
}

// The balance sheet's seven rows from the amounts of its thirteen lines.
std::vector<std::string> balanceRows(const std::vector<const char*>& a, const std::vector<const char*>& p) {
    // The first six rows pair an asset line with a liability line. The seventh has no asset, so it
    // starts "||0.00|" and carries only P999.
    const char* const acodes[] = {
        "A101|Caja y bancos|", "A102|Cuentas por cobrar|",        "A199|TOTAL ACTIVO CORRIENTE|",
        "A201|Inmuebles|",     "A299|TOTAL ACTIVO NO CORRIENTE|", "A999|TOTAL ACTIVO|"};
    const char* const asbs[] = {"1D0101", "", "", "", "", "1D020T"};
    const char* const pcodes[] = {
        "P101|Sobregiros bancarios|",    "P102|Cuentas por pagar|", "P199|TOTAL PASIVO CORRIENTE|",   "P301|Capital|",
        "P302|Resultado del ejercicio|", "P399|TOTAL PATRIMONIO|",  "P999|TOTAL PASIVO Y PATRIMONIO|"};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < 7; ++i) {
        std::string row = i < 6 ? std::string(acodes[i]) + a[i] + "|" : "||0.00|";
        // Asset catalogue codes go in SBS. The only SBS2 value is 1D070T, and it appears on the
        // seventh row with P999.
        row += std::string(pcodes[i]) + p[i] + "|" + (i < 6 ? asbs[i] : "") + "|" + (i == 6 ? "1D070T" : "");
        out.push_back(row);
    }
    return out;
}

// Worked example for the first case (local, accumulated to February). Cash is 1000-300 = 700. The
// dollar credit of 100 at rate 4 is a 400 overdraft in P101. A199 = 700+1500 = 2200, and A999 =
// 2200+2000 = 4200. The result is 1500-400-300 = 800, which goes on P302, so P399 = 1800 and P999
// = 2400+1800 = 4200. RA01 = 2200/2400 rounds to 0.92. RA02 = 92.00 uses the rounded ratio. RA03
// divides by F102 = 0 and gives 0.00. RA04 = 1200-(-300) = 1500.
const std::vector<Case> kCases = {
    {"local, accumulated to February", 2, "S", 2,
     statementRows(balanceRows({"700.00", "1500.00", "2200.00", "2000.00", "2000.00", "4200.00"},
                               {"400.00", "2000.00", "2400.00", "1000.00", "800.00", "1800.00", "4200.00"}),
                   {"1500.00", "0.00", "1500.00", "-300.00", "1200.00"},
                   {"1500.00", "-400.00", "1100.00", "-300.00", "800.00"}, {"0.92", "92.00", "0.00", "1500.00"})},
    {"local, February alone: the bank's movement of the month is an overdraft", 2, "S", 1,
     statementRows(balanceRows({"0.00", "1500.00", "1500.00", "0.00", "0.00", "1500.00"},
                               {"300.00", "0.00", "300.00", "0.00", "1200.00", "1200.00", "1500.00"}),
                   {"1500.00", "0.00", "1500.00", "-300.00", "1200.00"},
                   {"1500.00", "0.00", "1500.00", "-300.00", "1200.00"}, {"5.00", "500.00", "0.00", "1500.00"})},
    {"dollars, accumulated to February", 2, "D", 2,
     statementRows(balanceRows({"175.00", "375.00", "550.00", "500.00", "500.00", "1050.00"},
                               {"100.00", "500.00", "600.00", "250.00", "200.00", "450.00", "1050.00"}),
                   {"375.00", "0.00", "375.00", "-75.00", "300.00"},
                   {"375.00", "-100.00", "275.00", "-75.00", "200.00"}, {"0.92", "92.00", "0.00", "375.00"})},
    {"opening month: monthly and accumulated are the opening entries", 0, "S", 1,
     statementRows(balanceRows({"1000.00", "0.00", "1000.00", "0.00", "0.00", "1000.00"},
                               {"0.00", "0.00", "0.00", "1000.00", "0.00", "1000.00", "1000.00"}),
                   {"0.00", "0.00", "0.00", "0.00", "0.00"}, {"0.00", "0.00", "0.00", "0.00", "0.00"},
                   {"0.00", "0.00", "0.00", "0.00"})},
};

// Writes the same format into fb and fb2, links the chart, sets 5911 as the result account and
// posts kPostings through the demo company. Each test then computes and reads the work tables.
class StatementsGolden : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        writeFormat(ctx(), "fb", kFormat);
        writeFormat(ctx(), "fb2", kFormat);
        unlinkAll(ctx());
        for (const auto& [account, code] : kLinks) {
            link(ctx(), account, "BG", code);
            // Format two differs in one link only: 121201 goes to A101 instead of A102.
            link(ctx(), account, "BG2", std::string(account) == "121201" ? "A101" : code);
        }
        // VAUPD names the result-of-the-period account. The warning texts use it as the account
        // whose line receives the result.
        ctx().VAUPD = "5911";
        for (const Entry& e : kPostings) company.add(e);
    }

    // Sets the working month before CALBG, because the month is read from the context. Format 1
    // reads fb and BG, format 2 reads fb2 and BG2.
    reports::StatementNotes compute(int month, const char* currency, int period, int format = 1) {
        app::setWorkingMonth(ctx(), month);
        return reports::CALBG(ctx(), currency, format, period);
    }

    // Reads tmpbg2 back as '|'-joined kFields rows. With no index it reads in file order; with an
    // index such as "aa" it reads the rows that index selects.
    std::vector<std::string> table(const std::string& index = {}) {
        return reports_test::workTable(ctx(), "tmpbg2", kFields, index);
    }

    app::Context& ctx() { return company.ctx(); }

    vouchers_test::DemoCompany company;
};

// Three messages, in line order. RA05 has an empty operand before the second "/". RA06 refers to
// A777, which is not a line. RA07 refers to RA08, which the message reports as not existing even
// though the format does have an RA08 line.
const std::vector<std::string> kFormulaMessages = {
    "Error en la fórmula de la línea RA05, posición 7: falta un número o una referencia antes de \"/\"",
    "ERROR EN FORMULA=> A777 CUENTA NO EXISTE=> CA777", "ERROR EN FORMULA=> RA08 CUENTA NO EXISTE=> CRA08"};

TEST_F(StatementsGolden, EveryCaseComparedWhole) {
    // All four cases run on one fixture, one after another. Each must therefore rebuild tmpbg2
    // whole, or rows left from the previous case would break the comparison.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const reports::StatementNotes notes = compute(c.month, c.currency, c.period);
        EXPECT_EQ(table(), c.rows);
        EXPECT_EQ(notes.messages, kFormulaMessages);
        // No warning is expected, because 5911 is linked to P302, a liabilities-and-equity line.
        EXPECT_EQ(notes.resultWarning, "");
    }
}

// The opening month gives the same statements whatever the period.
TEST_F(StatementsGolden, OpeningMonthAccumulatedEqualsMonthly) {
    // Month 00 with period 2 must reproduce the month-00 monthly rows of kCases[3]. Only the
    // opening entries exist in that month.
    compute(0, "S", 2);
    EXPECT_EQ(table(), kCases[3].rows);
}

// tmpbg: every format line in order 2 with the sum of the accounts linked to it (the
// wildcard R101 in F101 and N101, the overdraft in P101), its formula and catalogue code.
TEST_F(StatementsGolden, FormatLinesWithTheirSums) {
    // tmpbg holds the raw sums, where subtotals, totals and ratios are still 0.00. The sums are
    // signed: revenue 7011 via R101 is +1500 on both F101 and N101, while costs 6011 (-400, N201
    // only) and 6211 (-300 via R301 on F301 and N301) are negative. F102 stays 0 because no
    // account links to R102.
    compute(2, "S", 2);
    const std::vector<std::string> lines = reports_test::workTable(ctx(), "tmpbg", {"CUENTA", "MONTO", "CTA3", "SBS"});
    EXPECT_EQ(lines, (std::vector<std::string>{"A101|700.00||1D0101",
                                               "A102|1500.00||",
                                               "A199|0.00||",
                                               "A201|2000.00||",
                                               "A299|0.00||",
                                               "A999|0.00||1D020T",
                                               "P101|400.00||",
                                               "P102|2000.00||",
                                               "P199|0.00||",
                                               "P301|1000.00||",
                                               "P302|0.00||",
                                               "P399|0.00||",
                                               "P999|0.00||1D070T",
                                               "F101|1500.00||2D0101",
                                               "F102|0.00||",
                                               "F199|0.00||",
                                               "F301|-300.00||",
                                               "F999|0.00||",
                                               "N101|1500.00||",
                                               "N201|-400.00||",
                                               "N299|0.00||",
                                               "N301|-300.00||",
                                               "N999|0.00||",
                                               "RA01|0.00|CA199/CP199|",
                                               "RA02|0.00|CRA01*100|",
                                               "RA03|0.00|CF101/CF102|",
                                               "RA04|0.00|CF999-CF301|",
                                               "RA05|0.00|CA199//2|",
                                               "RA06|0.00|CA777/2|",
                                               "RA07|0.00|CRA08+1|",
                                               "RA08|0.00||",
                                               "X001|0.00||"}));
}

// Format two is its own table with its own links (121201 on A101 there).
TEST_F(StatementsGolden, FormatTwoReadsItsOwnLinks) {
    // With format 2, 121201's 1500 joins the 700 of cash on A101, giving 2200. A102 drops to 0,
    // and the liabilities are unchanged.
    compute(2, "S", 2, 2);
    const std::vector<std::string> rows = table();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "A101|Caja y bancos|2200.00|P101|Sobregiros bancarios|400.00|1D0101|");
    EXPECT_EQ(rows[1], "A102|Cuentas por cobrar|0.00|P102|Cuentas por pagar|2000.00||");
}

// The four prints' rows: the balance sheet takes the liability rows past the last asset
// (P999 here), the others their family.
TEST_F(StatementsGolden, EachPrintSelectsItsRows) {
    compute(2, "S", 2);
    // Reads only the two code columns through the named index.
    auto codes = [&](const char* index) {
        std::vector<std::string> out;
        for (const std::string& r : reports_test::workTable(ctx(), "tmpbg2", {"CUENTA", "CUENTA2"}, index))
            out.push_back(r);
        return out;
    };
    // Index "aa" pairs assets with liabilities and keeps the lone P999 row. "bb" holds the nature
    // rows, "cc" the function rows and "dd" the ratios, where X001 of the other family is left
    // out.
    EXPECT_EQ(codes("aa"), (std::vector<std::string>{"A101|P101", "A102|P102", "A199|P199", "A201|P301", "A299|P302",
                                                     "A999|P399", "|P999"}));
    EXPECT_EQ(codes("bb"), (std::vector<std::string>{"N101|", "N201|", "N299|", "N301|", "N999|"}));
    EXPECT_EQ(codes("cc"), (std::vector<std::string>{"F101|", "F102|", "F199|", "F301|", "F999|"}));
    EXPECT_EQ(codes("dd"),
              (std::vector<std::string>{"RA01|", "RA02|", "RA03|", "RA04|", "RA05|", "RA06|", "RA07|", "RA08|"}));
}

// The profit-or-loss account without a line of the liabilities and equity: the result is
// added to P999 alone, so the sheet still balances, and the run says why.
TEST_F(StatementsGolden, ResultWithoutItsLineLandsInTheTotalAndIsTold) {
    // Each variant pairs a link for 5911 (possibly empty) and a result-account setting (possibly
    // empty) with the exact warning expected.
    struct Variant {
        const char* link;
        const char* account;
        const char* warning;
    };
    // In every variant the accumulated result is 800.00. It never reaches P302 or P399, yet P999 =
    // 2400 + 1000 + 800 = 4200, which still equals A999.
    const Variant variants[] = {
        {"", "5911",
         "La cuenta de resultados del ejercicio 5911 no está enlazada a una línea de este formato: el resultado del "
         "periodo (800.00) solo se suma al total P999."},
        {"A201", "5911",
         "La cuenta de resultados del ejercicio 5911 está enlazada a A201, que no es una línea del pasivo y "
         "patrimonio de este formato: el resultado del periodo (800.00) solo se suma al total P999."},
        {"P302", "",
         "No está definida la cuenta de resultados del ejercicio en los parámetros de la empresa: el resultado del "
         "periodo (800.00) solo se suma al total P999."},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.warning);
        // The link and VAUPD set by one variant stay for the next variant. Each variant sets both
        // again before computing.
        link(ctx(), "5911", "BG", v.link);
        ctx().VAUPD = v.account;
        const reports::StatementNotes notes = compute(2, "S", 2);
        EXPECT_EQ(notes.resultWarning, v.warning);
        const std::vector<std::string> rows = table();
        EXPECT_EQ(rows[4], "A299|TOTAL ACTIVO NO CORRIENTE|2000.00|P302|Resultado del ejercicio|0.00||");
        EXPECT_EQ(rows[5], "A999|TOTAL ACTIVO|4200.00|P399|TOTAL PATRIMONIO|1000.00|1D020T|");
        EXPECT_EQ(rows[6], "||0.00|P999|TOTAL PASIVO Y PATRIMONIO|4200.00||1D070T");
    }
}

// A result linked straight to a subtotal is added to it once.
TEST_F(StatementsGolden, ResultOnItsOwnSubtotalAddedOnce) {
    // The result is linked straight to P399. P399 becomes 1000 capital + 800 result = 1800, not
    // 2600, and P999 still equals the 4200 of assets.
    link(ctx(), "5911", "BG", "P399");
    compute(2, "S", 2);
    const std::vector<std::string> rows = table();
    EXPECT_EQ(rows[5], "A999|TOTAL ACTIVO|4200.00|P399|TOTAL PATRIMONIO|1800.00|1D020T|");
    EXPECT_EQ(rows[6], "||0.00|P999|TOTAL PASIVO Y PATRIMONIO|4200.00||1D070T");
}

// The computation reads the format without locks and never writes it: another
// workstation editing a line (holding its record lock) does not stop it, and the format's
// file is the same byte for byte afterwards.
TEST_F(StatementsGolden, FormatHeldByAnotherStationIsReadNotWritten) {
    // Commits first so the file on disk holds everything fb has written. The snapshot taken next
    // is then the state the computation must leave untouched.
    ctx().store.area("fb").commit();
    const std::string file = company.folder() + "/zdr_fb.dbf";
    const std::string before = bytesOf(file);
    // A second store stands in for another workstation. It opens the same format file and keeps
    // its first record locked while the computation runs.
    store::Store other;
    store::WorkArea* fb = other.use(file, "fb", true);
    ASSERT_NE(fb, nullptr);
    fb->goTop();
    ASSERT_TRUE(fb->recLock());
    compute(2, "S", 2);
    // Despite the lock, the result must be exactly the first golden case.
    EXPECT_EQ(table(), kCases[0].rows);
    fb->unlock();
    other.closeAll();
    EXPECT_EQ(bytesOf(file), before);
}

// The computation leaves the chart and the format where they were and makes no screen call.
TEST_F(StatementsGolden, TablesKeptAndNoScreenCall) {
    // Positions the chart on 6011 in order 1 and the format on its first line in order 2, so the
    // test can check that the computation puts both back.
    store::WorkArea& plan = ctx().store.area("plan");
    plan.setOrder(1);
    ASSERT_TRUE(plan.seek(Value("6011"), false));
    const std::uint32_t record = plan.recno();
    store::WorkArea& fb = ctx().store.area("fb");
    fb.setOrder(2);
    fb.goTop();
    const std::uint32_t line = fb.recno();
    compute(2, "S", 2);
    EXPECT_EQ(plan.recno(), record);
    EXPECT_EQ(plan.order(), 1);
    EXPECT_EQ(fb.recno(), line);
    EXPECT_EQ(fb.order(), 2);
    // The computation itself must add no message to the screen log. Its formula messages come back
    // in the returned notes instead.
    EXPECT_TRUE(company.sf.messages().empty());
}

// A work table held by another session is reported, nothing computed.
TEST_F(StatementsGolden, BusyWorkTableIsReported) {
    store::Store other;
    // Another session opens the work table tmpbg in the folder the context names before the
    // computation starts. CALBG must then throw ReportError.
    store::WorkArea* held = other.use(app::host(app::inFolder(ctx().TMPRUTA, "tmpbg")), "held", false);
    ASSERT_NE(held, nullptr);
    EXPECT_THROW(compute(2, "S", 2), reports::ReportError);
}

// A random company posted through the posting module, every account linked on its side (the
// results through the wildcard): in every month, monthly and accumulated, in both currencies,
// the total assets equal the total liabilities and equity, and the result of the period on
// its line equals the result of both income statements.
class StatementsBalance : public StatementsGolden {
protected:
    // Does not call StatementsGolden::SetUp. It links only BG, leaves fb2 as the company has it,
    // and rewrites fb with an extra N102 line. 6011 is linked through the R102 wildcard, so its
    // costs reach both F102 and N102.
    void SetUp() override {
        ASSERT_TRUE(company.ok());
        unlinkAll(ctx());
        const std::vector<std::pair<const char*, const char*>> links = {
            {"104101", "A101"}, {"104102", "A101"}, {"121201", "A102"}, {"331", "A201"},  {"421201", "P102"},
            {"5011", "P301"},   {"5911", "P302"},   {"7011", "R101"},   {"6011", "R102"}, {"6211", "R301"}};
        for (const auto& [account, code] : links) link(ctx(), account, "BG", code);
        ctx().VAUPD = "5911";
        // F102 has no nature line: the costs of 6011 go to N201 on the nature side.
        writeFormat(ctx(), "fb", withNatureCost());
        const char* const accounts[] = {"104101", "104102", "121201", "331", "421201", "5011", "7011", "6011", "6211"};
        // A fixed seed makes the 60 vouchers the same on every run, so any failure can be
        // reproduced.
        std::mt19937 random(20261213);
        for (int v = 1; v <= 60; ++v) {
            // Months are drawn from the 14 month codes, 0 to 13, which are the months the test
            // later computes.
            const std::string month = app::monthCode(static_cast<int>(random() % 14));
            const std::string debit = accounts[random() % 9];
            std::string credit = accounts[random() % 9];
            // A voucher never debits and credits the same account. On a clash the credit moves to
            // 5011, or to 7011 when the debit is 5011 itself.
            if (credit == debit) credit = debit == "5011" ? "7011" : "5011";
            // fromUnits with two decimals turns 1..500000 units into amounts from 0.01 to 5000.00.
            // Each voucher posts the same amount on both sides, so every month balances.
            const Decimal amount = Decimal::fromUnits(static_cast<std::int64_t>(random() % 500000) + 1, 2);
            company.add({.mesv = month, .t = "01", .vou = v, .cuenta = debit, .debe = amount, .tc = D("3.5")});
            company.add({.mesv = month, .t = "01", .vou = v, .cuenta = credit, .haber = amount, .tc = D("3.5")});
        }
    }

    static std::vector<Line> withNatureCost() {
        std::vector<Line> lines = kFormat;
        lines.push_back({"N102", "Costo (naturaleza)"});
        return lines;
    }
};

TEST_F(StatementsBalance, BalancesInEveryMonth) {
    // 2 currencies × 14 months × 2 periods gives 56 computations, each checked on its own.
    for (const char* currency : {"S", "D"})
        for (int month = 0; month <= 13; ++month)
            for (int period : {1, 2}) {
                SCOPED_TRACE(std::string(currency) + " " + app::monthCode(month) +
                             (period == 1 ? " mensual" : " acumulado"));
                compute(month, currency, period);
                std::map<std::string, std::string> left, right;
                for (const std::string& r :
                     reports_test::workTable(ctx(), "tmpbg2", {"CUENTA", "MONTO", "CUENTA2", "MONTO2"})) {
                    std::vector<std::string> f;
                    std::size_t from = 0;
                    // Splits a row at every '|'. The part after the last bar is added after the
                    // loop, so a row always yields four fields.
                    for (std::size_t bar; (bar = r.find('|', from)) != std::string::npos; from = bar + 1)
                        f.push_back(r.substr(from, bar - from));
                    f.push_back(r.substr(from));
                    // Codes on the left and right columns are kept apart. Separator rows with
                    // empty codes are ignored, and emplace keeps the first row when a code
                    // repeats.
                    if (!f[0].empty()) left.emplace(f[0], f[1]);
                    if (!f[2].empty()) right.emplace(f[2], f[3]);
                }
                // Total assets must equal total liabilities and equity. The result on P302 must
                // equal the last line of both the function statement (F999) and the nature
                // statement (N999), which sit in the left column.
                EXPECT_EQ(left["A999"], right["P999"]);
                EXPECT_EQ(right["P302"], left["F999"]);
                EXPECT_EQ(right["P302"], left["N999"]);
            }
}

}  // namespace

// ---------------------------------------------------------------- the screens

namespace {

using testsupport::pdfText;
using testsupport::readXls;

// True when `part` occurs anywhere in `text`. It is used on extracted PDF and spreadsheet text.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class StatementsScreens : public StatementsGolden {
protected:
    // Runs the golden setup, then sets working month 02 and registers the report operations, so
    // the menu entries built later have actions.
    void SetUp() override {
        StatementsGolden::SetUp();
        app::setWorkingMonth(ctx(), 2);
        reports::registerOperations(ctx());
    }

    // The entry of the submenu "Balance, &Estado de Resultado y Ratios Financieros".
    std::function<void()> menuEntry(const std::string& caption) {
        // Builds the live main menu and finds the submenu under "&Informes Contables". It returns
        // the entry's action, or an empty function when no entry has that caption.
        app::MainMenu menu = app::BUILDMENU(ctx());
        for (const ui::MenuItem& m : menu.menus)
            for (const ui::MenuItem& s : m.items)
                if (m.caption == "&Informes Contables" &&
                    s.caption == "Balance, &Estado de Resultado y Ratios Financieros")
                    for (const ui::MenuItem& e : s.items)
                        if (e.caption == caption) return e.action;
        return {};
    }

    // Runs one menu entry against a scripted backend. The test fails when the entry has no action,
    // and after the run it fails when any script step went unmet, printing the first failure.
    void play(const std::string& caption, const std::vector<std::string>& lines) {
        std::function<void()> entry = menuEntry(caption);
        ASSERT_TRUE(entry) << caption << ": the menu entry is not live";
        company.sf.script(lines);
        entry();
        company.sf.backend().finish();
        EXPECT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    }

    std::string file(const std::string& name) { return company.sf.file(name); }
};

// The same three formula messages as kFormulaMessages, escaped for the script language: quotes
// become \" and the messages are joined by \n.
const std::string kMessages =
    "Error en la fórmula de la línea RA05, posición 7: falta un número o una referencia antes de \\\"/\\\"\\n"
    "ERROR EN FORMULA=> A777 CUENTA NO EXISTE=> CA777\\nERROR EN FORMULA=> RA08 CUENTA NO EXISTE=> CRA08";

TEST_F(StatementsScreens, TheStatementsShownPrintedAndExported) {
    // "expect records 181 30" counts tmpbg2 as 7 balance rows + 1 separator + 5 function + 1
    // separator + 5 nature + 2 separators + 9 ratio rows = 30. The grid shows amounts with
    // thousands separators, such as 4,200.00.
    play("Balance &Clasificado",
         {"expect dialog SELEIMP2",
          "expect caption \"SELECCION DE IMPRESION\"",
          "expect 173 checked",
          "expect 177 checked",
          "press 175",
          "answer \"Acumulado\"",
          "expect message \"" + kMessages + "\"",
          "expect dialog IMPRESION",
          "expect caption CONSULTA",
          "expect 172 holds \"BALANCE GENERAL SOLES\"",
          "expect records 181 30",
          "expect row 1 of 181 \"A101|Caja y bancos|700.00|P101|Sobregiros bancarios|400.00|\"",
          "expect row 7 of 181 \"|||P999|TOTAL PASIVO Y PATRIMONIO|4,200.00|\"",
          "key Down on 181",
          "press 210",
          "answer \"Balance\"",
          "expect current 181 \"A102|Cuentas por cobrar|1,500.00|P102|Cuentas por pagar|2,000.00|\"",
          "press 210",
          "answer \"Re.Naturaleza\"",
          "press 210",
          "answer \"Re.Función\"",
          "press 210",
          "answer close",
          "press 127",
          "expect nomessage",
          "press 240",
          "expect closed"});
    // The balance print has no ATENCION notice and no nature lines. The nature print shows VALOR
    // AGREGADO at 1500-400 = 1,100.00. The function print shows UTILIDAD BRUTA with the result of
    // 1,200.00.
    const std::string bal = pdfText(file("pdf/icbal.pdf"));
    EXPECT_TRUE(has(bal, "BALANCE GENERAL AL MES DE FEBRERO")) << bal;
    EXPECT_TRUE(has(bal, "Moneda: SOLES")) << bal;
    EXPECT_TRUE(has(bal, "TOTAL PASIVO Y PATRIMONIO")) << bal;
    EXPECT_TRUE(has(bal, "4,200.00")) << bal;
    EXPECT_FALSE(has(bal, "ATENCION")) << bal;
    EXPECT_FALSE(has(bal, "VALOR AGREGADO")) << bal;
    const std::string nat = pdfText(file("pdf/icnat.pdf"));
    EXPECT_TRUE(has(nat, "VALOR AGREGADO")) << nat;
    EXPECT_TRUE(has(nat, "1,100.00")) << nat;
    EXPECT_FALSE(has(nat, "UTILIDAD BRUTA")) << nat;
    const std::string fun = pdfText(file("pdf/icfun.pdf"));
    EXPECT_TRUE(has(fun, "UTILIDAD BRUTA")) << fun;
    EXPECT_TRUE(has(fun, "1,200.00")) << fun;
    const std::string rat = pdfText(file("pdf/icrat.pdf"));
    EXPECT_TRUE(has(rat, "Liquidez corriente")) << rat;
    EXPECT_TRUE(has(rat, "92.00")) << rat;
    // The ratio print follows index "dd", so X001 of the other family is not printed.
    EXPECT_FALSE(has(rat, "Otra familia")) << rat;

    // The export has 31 rows, a header plus the 30 rows of tmpbg2, and six columns. Row 2 column 3
    // is A101's 700. Row 8 column 6 is P999's 4200 on the seventh data row. Row 31 starts with
    // X001, the last ratio-family row.
    const std::string xls = readXls(file("BALANCE.xls"));
    EXPECT_TRUE(has(xls, "size 31x6\n")) << xls;
    EXPECT_TRUE(has(xls, "1,1 text 'Cuenta' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "1,5 text 'Nombre' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "2,3 number 700.0")) << xls;
    EXPECT_TRUE(has(xls, "8,6 number 4200.0")) << xls;
    EXPECT_TRUE(has(xls, "31,1 text 'X001")) << xls;
}

TEST_F(StatementsScreens, AnUnlinkedResultIsToldOnTheScreenAndInThePrint) {
    // With 5911 unlinked, the February monthly result in dollars is (1500-300)/4 = 300.00, as the
    // warning states. The same warning is appended to the formula messages after a blank line.
    link(ctx(), "5911", "BG", "");
    play("Balance &Clasificado",
         {"press 174", "press 175", "answer \"Mensual\"",
          "expect message \"" + kMessages +
              "\\n\\nLa cuenta de resultados del ejercicio 5911 no está enlazada a una línea de este formato: el "
              "resultado del periodo (300.00) solo se suma al total P999.\"",
          "expect 172 holds \"BALANCE GENERAL DOLARES\"", "press 210", "answer \"Balance\"", "press 240"});
    // The print carries the notice in capitals and names the month as "DEL MES", where the
    // accumulated run reads "AL MES".
    const std::string bal = pdfText(file("pdf/icbal.pdf"));
    EXPECT_TRUE(has(bal, "ATENCION: LA CUENTA DE RESULTADOS NO ESTA ENLAZADA")) << bal;
    EXPECT_TRUE(has(bal, "Moneda: Dolares")) << bal;
    EXPECT_TRUE(has(bal, "BALANCE GENERAL DEL MES DE FEBRERO")) << bal;
}

// A disk that fails while the work tables are written: told, no screen, the program goes on.
TEST_F(StatementsScreens, AFailingDiskIsToldAndNothingIsShown) {
    std::function<void()> entry = menuEntry("Balance &Clasificado");
    ASSERT_TRUE(entry);
    company.sf.script({"press 175", "answer \"Acumulado\"", "expect closed"});
    // The first write is made to fail with EIO while the entry runs. The fault is disarmed
    // straight after, so the backend's own checks are not affected.
    store::faults::arm(store::faults::Call::Write, 1, store::faults::Failure::Eio, true);
    entry();
    store::faults::disarm();
    company.sf.backend().finish();
    EXPECT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    ASSERT_FALSE(company.sf.messages().empty());
    // rfind with position 0 checks that the message begins with the prefix. The text that follows
    // comes from the failure itself.
    EXPECT_EQ(company.sf.messages().back().rfind("No se pudo preparar el informe: ", 0), 0u)
        << company.sf.messages().back();
    // No consultation window may have been shown after the failure.
    for (const auto& shown : company.sf.backend().shown()) EXPECT_NE(shown.text, "CONSULTA");
}

TEST_F(StatementsScreens, CancelComputesNothing) {
    // Closing the selection without a run must produce neither a computation message nor a screen
    // message.
    play("Balance &Clasificado", {"press 176", "expect closed"});
    EXPECT_TRUE(company.sf.messages().empty());
}

// The format screen: a new line (its type derived from the code), a code taken, a formula
// refused, an empty code, the search, the print, the export and the deletion.
TEST_F(StatementsScreens, TheFormatIsMaintained) {
    // Format two gets a new line RA09. Its catalogue code is taken from the picker after 1D0999
    // fails. A code-less line is refused, the P301 line is deleted, and the grid goes 32 → 33 → 32
    // records. The refused formula has one ")" too many, at position 20.
    play(
        "&Formato de Balance y Ratios",
        {"answer \"DOS\"", "expect dialog Archivos", "expect 172 holds \"FORMATO DE BALANCE\"", "expect records 181 32",
         "expect row 1 of 181 \"A101|Caja y bancos|1D0101|\"",
         // a new ratio line
         "key Insert on 181", "expect dialog DATOSFE", "expect caption \"MANTENIMIENTO DEL FORMATO\"",
         "expect 177 disabled", "type ra01 into 121", "focus 177", "expect refused 121", "type ra09 into 121",
         "focus 177", "type \"Prueba acida\" into 177", "type \"(CA101+CA102)/CP199)\" into 174", "focus 122",
         "expect refusal \"Fórmula inválida, posición 20: sobra \\\")\\\"\"", "type \"(CA101+CA102)/CP199\" into 174",
         // a code that is not in Table 34 opens the table's picker; the line taken is written
         "focus 122", "type 1d0999 into 122", "press 175", "expect dialog Seleccion", "search 1D0113",
         "expect current 181 \"1D0113|Otros activos no financieros\"", "key Enter on 181", "expect dialog Archivos",
         "expect records 181 33",
         // a line without a code is refused
         "key Insert on 181", "press 175", "expect message \"Debe ingresar una Código para que el registro se valide\"",
         // the search, the print and the export
         "press 200", "answer \"p3\"", "expect current 181 \"P301|Capital||\"", "press 210",
         "expect current 181 \"P301|Capital||\"", "press 127", "expect nomessage",
         // the deletion
         "key Delete on 181",
         "expect message \"Atención:\\n¿ Está seguro de querer borrar este código ?\\n\\nP301 Capital\"", "answer Yes",
         "expect records 181 32", "press 240"});
    // The new line is checked in fb2 itself. Its type is S, as lineType gives for R-codes, and its
    // name and formula are stored trimmed of padding.
    store::WorkArea& fb2 = ctx().store.area("fb2");
    fb2.setOrder(1);
    ASSERT_TRUE(fb2.seek(Value("RA09"), false));
    EXPECT_EQ(fb2.text("TC"), "S");
    EXPECT_EQ(app::rtrim(fb2.text("NOMBRE")), "Prueba acida");
    EXPECT_EQ(app::rtrim(fb2.text("CTA3")), "(CA101+CA102)/CP199");
    EXPECT_EQ(fb2.text("SBS"), "1D0113");
    EXPECT_TRUE(has(pdfText(file("pdf/icfba.pdf")), "TOTAL PASIVO Y PATRIMONIO"));
    const std::string xls = readXls(file("FORMATO.xls"));
    EXPECT_TRUE(has(xls, "1,3 text 'formula' Arial/B10")) << xls;
    EXPECT_TRUE(has(xls, "2,3 text 'CA199/CP199")) << xls;
    // the computation no longer finds P301: Capital adds to no line
    compute(2, "S", 2, 2);
    EXPECT_EQ(table()[3], "A201|Inmuebles|2000.00|P302|Resultado del ejercicio|1800.00||");
}

TEST_F(StatementsScreens, EveryLineTypeFromItsCode) {
    // A- and P-codes are type B, N- and F-codes are type R, and any other code, including an empty
    // one, is type S.
    for (const auto& [code, type] : std::vector<std::pair<std::string, std::string>>{
             {"A101", "B"}, {"P999", "B"}, {"N101", "R"}, {"F999", "R"}, {"R101", "S"}, {"X001", "S"}, {"", "S"}})
        EXPECT_EQ(reports::lineType(code), type) << code;
}

// The link screen: a movement account linked to a line, to the wildcard "R" that no line
// has, a code that opens the picker; a class account is not edited.
TEST_F(StatementsScreens, AccountsAreLinked) {
    // Enter on the first row, a class account, leaves the grid as it was. For 6011 the link moves
    // from N201 to R777, a wildcard that no line has and that is stored with no name. The partial
    // code p3 then opens the picker, and P301 is taken from it.
    play(
        "&Enlace Plan de Cuentas",
        {"answer \"UNO\"", "expect dialog ARCHIVOI", "expect caption INFORME",
         "expect 172 holds \"ENLACE CON EL PLAN DE CUENTAS\"",
         // a class account: nothing happens
         "key Enter on 181", "expect dialog ARCHIVOI", "press 200", "answer \"6011\"",
         "expect current 181 \"6011|Mercaderías manufacturadas|R|N|N201|Compras\"", "key Enter on 181",
         "expect dialog SELEIMP14", "expect caption \"ENLACE FORMATO\"", "expect 179 holds Compras",
         "type r777 into 178", "press 175", "expect dialog ARCHIVOI",
         "expect current 181 \"6011|Mercaderías manufacturadas|R|N|R777|\"", "key Enter on 181", "type p3 into 178",
         "focus 175", "expect dialog Seleccion", "key Enter on 181", "expect dialog SELEIMP14", "expect 178 holds P301",
         "press 175", "expect current 181 \"6011|Mercaderías manufacturadas|R|N|P301|Capital\"", "press 210",
         "press 127", "press 240"});
    EXPECT_TRUE(has(pdfText(file("pdf/icepc.pdf")), "Formato Uno"));
    const std::string xls = readXls(file("ENLACE.xls"));
    EXPECT_TRUE(has(xls, "1,6 text 'Descripcion' Arial/B10")) << xls;
    // The export shows the account name preceded by spaces, as the reader reports it.
    EXPECT_TRUE(has(xls, "text '        Mercaderías manufacturadas")) << xls;
}

// Another workstation changes the record while the form is open (just before it is shown):
// the form tells so when it is accepted and writes nothing, the other station's change stays.
class ChangedMeanwhile : public ui::ScriptBackend {
public:
    // Script backend for a test that simulates another station. Just before dialog `dialog_` runs,
    // a second store sets `field_` to `value_` on the live records of `table_` whose trimmed
    // CUENTA equals `key_`, then commits.
    ChangedMeanwhile(std::string table, std::string dialog, std::string key, std::string field, std::string value)
        : table_(std::move(table)),
          dialog_(std::move(dialog)),
          key_(std::move(key)),
          field_(std::move(field)),
          value_(std::move(value)) {}
    // The change is made before the base class plays the dialog, so the form already holds the old
    // values when the user accepts it.
    int run(ui::Dialog& d) override {
        if (d.name() == dialog_) {
            store::Store station;
            store::WorkArea* t = station.use(table_, "t", true);
            // An open or lock that fails throws, so the test breaks instead of running without the
            // concurrent change.
            if (!t) throw std::runtime_error("la otra estación no pudo abrir " + table_);
            for (t->goTop(); !t->eof(); t->skip())
                if (!t->deleted() && app::rtrim(t->text("CUENTA")) == key_) {
                    if (!t->recLock()) throw std::runtime_error("la otra estación no pudo bloquear " + key_);
                    t->put(field_, Value(value_));
                    t->unlock();
                }
            t->commit();
        }
        return ScriptBackend::run(d);
    }

private:
    std::string table_, dialog_, key_, field_, value_;
};

TEST_F(StatementsScreens, AChangeOfAnotherStationIsToldAndKept) {
    // First the line A101 of format two is changed under the open DATOSFE form. The form must
    // refuse the save, and the grid must show the other station's name.
    auto line = std::make_shared<ChangedMeanwhile>(company.folder() + "/zdr_fb2.dbf", "DATOSFE", "A101", "NOMBRE",
                                                   "Caja de la otra estacion");
    line->add({"answer \"DOS\"", "key Enter on 181", "expect dialog DATOSFE", "type \"Caja y bancos nuevo\" into 177",
               "press 175",
               "expect message \"Otra estación cambió o borró la línea A101 mientras se editaba. Los cambios no se "
               "guardaron; vuelva a abrirla.\"",
               "expect row 1 of 181 \"A101|Caja de la otra estacion|1D0101|\"", "press 240"});
    company.sf.use(line);
    menuEntry("&Formato de Balance y Ratios")();
    line->finish();
    EXPECT_TRUE(line->ok()) << line->failures().front();

    auto account =
        std::make_shared<ChangedMeanwhile>(company.folder() + "/zdr_plan.dbf", "SELEIMP14", "6011", "BG", "N301");
    account->add({"answer \"UNO\"", "press 200", "answer \"6011\"", "key Enter on 181", "type n201 into 178",
                  "press 175",
                  "expect message \"Otra estación cambió el enlace de la cuenta 6011 mientras se editaba. El enlace no "
                  "se guardó; vuelva a abrirlo.\"",
                  "expect current 181 \"6011|Mercaderías manufacturadas|R|N|N301|Gastos de personal\"", "press 240"});
    company.sf.use(account);
    menuEntry("&Enlace Plan de Cuentas")();
    account->finish();
    EXPECT_TRUE(account->ok()) << account->failures().front();
}

TEST_F(StatementsScreens, TheQtWindowsDrawTheSelectionTheConsultationAndTheFormat) {
    // Each dialog is photographed through the Qt renderer installed on the scripted backend. The
    // renderer is installed again after each new script.
    company.sf.script({"snapshot " + file("seleimp2.png"), "press 175", "answer \"Acumulado\"",
                       "snapshot " + file("consulta.png"), "press 240"});
    ui::qt::installRenderer(company.sf.backend());
    reports::C_BG(ctx());
    company.sf.backend().finish();
    ASSERT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    company.sf.script(
        {"answer \"UNO\"", "key Enter on 181", "snapshot " + file("datosfe.png"), "press 176", "press 240"});
    ui::qt::installRenderer(company.sf.backend());
    reports::U_FB(ctx());
    company.sf.backend().finish();
    ASSERT_TRUE(company.sf.backend().ok()) << company.sf.backend().failures().front();
    // Each of the three snapshots must pass reports_test::drawn with the argument 200.
    for (const char* name : {"seleimp2.png", "consulta.png", "datosfe.png"})
        EXPECT_TRUE(reports_test::drawn(file(name), 200)) << name;
}

}  // namespace

// ---------------------------------------------------------------- the program

namespace {

namespace fs = std::filesystem;

// The cell (row, column) of the export read back whose value begins with `text`: its row.
int rowOf(const std::string& xls, int column, const std::string& text) {
    // Scans the reader's "row,col kind value" lines. It returns the row of the first text cell in
    // `column` that starts with `text`, or 0 when there is none. For example, "31,1 text 'X001"
    // with column 1 and text "X001" gives 31.
    std::istringstream in(xls);
    for (std::string line; std::getline(in, line);) {
        const std::size_t comma = line.find(','), blank = line.find(' ');
        // Lines with no comma before the first blank, such as the "size" line, are not cells and
        // are skipped.
        if (comma == std::string::npos || blank == std::string::npos || comma > blank) continue;
        if (line.substr(comma + 1, blank - comma - 1) != std::to_string(column)) continue;
        if (line.compare(blank + 1, 6 + text.size(), "text '" + text) == 0) return std::stoi(line.substr(0, comma));
    }
    return 0;
}

// The number in (row, column), as the reader writes it ("" when there is none).
std::string numberAt(const std::string& xls, int row, int column) {
    const std::string head = std::to_string(row) + "," + std::to_string(column) + " number ";
    // A newline is required before the cell address, so "12,3" cannot match inside "112,3". The
    // value runs to the next blank, or to the end of the text.
    const std::size_t at = xls.find("\n" + head);
    if (at == std::string::npos) return {};
    const std::size_t from = at + 1 + head.size();
    return xls.substr(from, xls.find(' ', from) - from);
}

// `qrx2012 --script` on the DEMO company of the demo set (its January vouchers, the formats
// and links of the template): the classified balance sheet from its menu entry balances.
TEST(StatementsProgram, TheBalanceSheetRunsFromTheMenuOfTheProgramAndBalances) {
    // Copies the installed data and report folders into a fresh directory and runs the built
    // program there in script mode. An empty file is written as the marker of the DEMO company.
    testsupport::TempDir dir;
    for (const char* sub : {"reportes", "datos", "datos2", "qrx2012.jpg"})
        fs::copy(std::string(QRX_INSTALL_DATA) + "/" + sub, dir.file(sub), fs::copy_options::recursive);
    testsupport::writeFile(dir.file("taviron1.exe"), "");  // the DEMO company from the demo set
    std::ofstream(dir.file("guion.txt"))
        << "answer Yes\n"
        << "menu \"&Informes Contables\" \"Balance, &Estado de Resultado y Ratios Financieros\" "
           "\"Balance &Clasificado\"\n"
        << "expect dialog SELEIMP2\npress 175\nanswer \"Acumulado\"\nexpect caption CONSULTA\n"
        << "press 210\nanswer \"Balance\"\npress 210\nanswer \"Ratios\"\npress 127\npress 240\n"
        << "tool \"Salir de QRX2012\"\n";
    // An empty PATH keeps the run from finding outside tools. The exit status is echoed so that it
    // can be checked in the captured output.
    const std::string out = app_test::run("cd '" + dir.path() +
                                          "' && PATH=/nonexistent QRX_TODAY=2026-01-20 '" QRX2012_PROGRAM
                                          "' --script guion.txt --pdf 'salida/{name}.pdf' 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find("informe: salida/icbal.pdf"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    const std::string pdf = testsupport::pdfText(dir.file("salida/icbal.pdf"));
    EXPECT_NE(pdf.find("TOTAL PASIVO Y PATRIMONIO"), std::string::npos) << pdf;
    EXPECT_NE(testsupport::pdfText(dir.file("salida/icrat.pdf")).find("Liquidez corriente"), std::string::npos);
    const std::string xls = testsupport::readXls(dir.file("BALANCE.xls"));
    // Reads the asset total from column 3 of the A999 row and the liability total from column 6 of
    // the P999 row of the export. The two must be present and equal.
    const int assets = rowOf(xls, 1, "A999"), liabilities = rowOf(xls, 4, "P999");
    ASSERT_GT(assets, 0) << xls;
    ASSERT_GT(liabilities, 0) << xls;
    EXPECT_NE(numberAt(xls, assets, 3), "") << xls;
    EXPECT_EQ(numberAt(xls, assets, 3), numberAt(xls, liabilities, 6)) << xls;
}

}  // namespace
